// The record rules along the text route and the tree route.

#include <gtest/gtest.h>

#include "base/tests/json_test_records.h"

namespace {

using base::json::read_text;
using jsontest::Coordinate;
using jsontest::Numbers;
using jsontest::Sample;
using jsontest::Ten;
using jsontest::via_tree;

// The text route notices the absence at the closing brace: in {"lat": 1} that is column 10. The
// tree route has no position to give.
TEST(JsonRecord, MissingMemberNamesItAtTheClosingBrace) {
  auto text = read_text<Coordinate>(R"({"lat": 1})");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "missing field `lon` at line 1 column 10");
  auto tree = via_tree<Coordinate>(R"({"lat": 1})");
  EXPECT_EQ(tree.error(), "missing field `lon`");
}

TEST(JsonRecord, UndeclaredMembersAreSkippedEvenInAnotherCase) {
  // Name matching is case-sensitive, so "Lat" is an undeclared member, and its nested value is
  // skipped like "extra".
  auto r = read_text<Coordinate>(R"({"Lat": [1, {"x": null}], "lat": 2, "lon": 3, "extra": "y"})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, (Coordinate{2, 3}));
  // A skipped value must still be well-formed.
  EXPECT_EQ(read_text<Coordinate>(R"({"x": [1,], "lat": 2, "lon": 3})").error(), "trailing comma at line 1 column 10");
}

TEST(JsonRecord, RepeatedMemberFailsOnTextAndTakesLastValueOnTree) {
  const char* text = R"({"lat": 1, "lat" : 2, "lon": 3})";
  // The text route stops at the repeated name, before reading its value.
  EXPECT_EQ(read_text<Coordinate>(text).error(), "duplicate field `lat` at line 1 column 17");
  auto tree = via_tree<Coordinate>(text);
  ASSERT_TRUE(tree.ok());
  // The tree keeps the last of the repeated values, so lat is 2, not 1.
  EXPECT_EQ(tree->lat, 2);
}

TEST(JsonRecord, ArrayForm) {
  auto r = read_text<Coordinate>("[1.5, -2]");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, (Coordinate{1.5, -2}));
  // After two elements the text route finds the extra 3 at column 8 and calls it trailing.
  EXPECT_EQ(read_text<Coordinate>("[1, 2, 3]").error(), "trailing characters at line 1 column 8");
  // The tree route sees the whole array, so it reports its length.
  EXPECT_EQ(via_tree<Coordinate>("[1, 2, 3]").error(), "invalid length 3, expected fewer elements in array");
  // The short array is noticed at its closing bracket, column 3.
  EXPECT_EQ(read_text<Coordinate>("[1]").error(), "invalid length 1, expected struct Coordinate with 2 elements at line 1 column 3");
  EXPECT_EQ(via_tree<Coordinate>("[]").error(), "invalid length 0, expected struct Coordinate with 2 elements");
  EXPECT_EQ(read_text<Coordinate>("5").error(), "invalid type: integer `5`, expected struct Coordinate at line 1 column 1");
  EXPECT_EQ(via_tree<Coordinate>("\"x\"").error(), "invalid type: string \"x\", expected struct Coordinate");
}

TEST(JsonRecord, ArrayFormLengthCountsPastDefaultedMembers) {
  struct LengthCase {
    int elements;
    std::string message;  // empty: reads
  };
  // Eight elements are reported as length 9: the defaulted ninth member counts as present, and the
  // read fails at the tenth.
  const LengthCase cases[] = {
      {0, "invalid length 0, expected struct Ten with 10 elements"},
      {7, "invalid length 7, expected struct Ten with 10 elements"},
      {8, "invalid length 9, expected struct Ten with 10 elements"},
      {9, "invalid length 9, expected struct Ten with 10 elements"},
      {10, ""},
  };
  for (const auto& c : cases) {
    std::string text = "[";
    for (int k = 0; k < c.elements; ++k) {
      if (k) text += ",";
      text += std::to_string(k);
    }
    text += "]";
    auto tree = via_tree<Ten>(text);
    auto direct = read_text<Ten>(text);
    if (c.message.empty()) {
      ASSERT_TRUE(tree.ok() && direct.ok()) << text;
      EXPECT_EQ(*tree, *direct);
      // The tenth element, 9, lands in m9.
      EXPECT_EQ(tree->m9, 9u);
    } else {
      EXPECT_EQ(tree.error(), c.message) << text;
      // The text route points at the closing bracket, which is the last character: for "[]" that
      // is column 2.
      EXPECT_EQ(direct.error(), c.message + " at line 1 column " + std::to_string(text.size())) << text;
    }
  }
}

TEST(JsonRecord, IntegerAndNumberMembers) {
  struct ValueCase {
    const char* json;
    const char* message;  // nullptr: reads
  };
  // 1e3 is integral but reads as floating point, which the message spells 1000.0. Each wrong value
  // is named by its kind and text.
  const ValueCase cases[] = {
      {R"({"u32": 3})", nullptr},
      {R"({"u32": 3.0})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"u32": 1e3})", "invalid type: floating point `1000.0`, expected u32"},
      {R"({"u32": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"u32": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"u32": "3"})", "invalid type: string \"3\", expected u32"},
      {R"({"u32": null})", "invalid type: null, expected u32"},
      {R"({"i64": -9223372036854775808})", nullptr},
      {R"({"i64": 9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"u64": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"f": 3})", nullptr},
      {R"({"f": true})", "invalid type: boolean `true`, expected f64"},
      {R"({"f": [1]})", "invalid type: sequence, expected f64"},
      {R"({"text": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"text": {}})", "invalid type: map, expected a string"},
      {R"({"text": "a\"b\n"})", nullptr},
  };
  for (const auto& c : cases) {
    auto tree = via_tree<Numbers>(c.json);
    auto text = read_text<Numbers>(c.json);
    if (!c.message) {
      ASSERT_TRUE(tree.ok()) << c.json << ": " << tree.error();
      ASSERT_TRUE(text.ok()) << c.json << ": " << text.error();
      EXPECT_EQ(*tree, *text);
      continue;
    }
    EXPECT_EQ(tree.error(), c.message) << c.json;
    ASSERT_FALSE(text.ok());
    // Cutting at " at line" leaves the text route's message to compare with the tree's.
    EXPECT_EQ(text.error().substr(0, text.error().find(" at line")), c.message) << c.json;
  }
  // An integer is accepted where f64 is expected.
  EXPECT_EQ(read_text<Numbers>(R"({"f": 3})")->f, 3.0);
  // Column 11 is the last character of 3.0, where the number ends.
  EXPECT_EQ(read_text<Numbers>(R"({"u32": 3.0})").error(), "invalid type: floating point `3.0`, expected u32 at line 1 column 11");
  // The sequence is refused before its elements are read, so the column stays ahead of the 1.
  EXPECT_EQ(read_text<Numbers>(R"({"text": [1, 2]})").error(), "invalid type: sequence, expected a string at line 1 column 9");
}

TEST(JsonRecord, NullRules) {
  // *required*: null is a wrong type; *none*: no value; *default, also for null*: the empty value;
  // *required, empty when null*: the empty value, but absence fails.
  auto r = read_text<Sample>(R"({"name": null, "count": 1, "speed": null, "tags": null, "points": [],
                               "where": null, "counters": null, "rows": null, "offset": null})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->name.has_value());
  EXPECT_EQ(r->speed, 0.0);
  EXPECT_TRUE(r->tags.empty());
  // flag is absent, not null, so its default of true applies.
  EXPECT_TRUE(r->flag);  // with_default applies when absent
  EXPECT_EQ(r->offset, 0);
  // points is required and refuses null; column 27 is the last letter of null.
  EXPECT_EQ(read_text<Sample>(R"({"count": 1, "points": null, "offset": 0})").error(),
            "invalid type: null, expected a sequence at line 1 column 27");
  // A default covers absence only: a null flag is a wrong type.
  EXPECT_EQ(via_tree<Sample>(R"({"count": 1, "points": [], "flag": null, "offset": 0})").error(),
            "invalid type: null, expected a boolean");
  // offset takes 0 for null, as shown above, but its absence still fails.
  EXPECT_EQ(via_tree<Sample>(R"({"count": 1, "points": []})").error(), "missing field `offset`");
  EXPECT_EQ(via_tree<Sample>(R"({"count": 1, "points": [], "offset": 0, "tags": "x"})").error(),
            "invalid type: string \"x\", expected a sequence");
  EXPECT_EQ(via_tree<Sample>(R"({"count": 1, "points": [], "offset": 0, "counters": []})").error(),
            "invalid type: sequence, expected a map");
}

TEST(JsonRecord, WrongValueIsReportedBeforeMissingMember) {
  // The wrong value is reported though count, points and offset are also missing, because missing
  // members are checked only after every present one is read.
  EXPECT_EQ(via_tree<Sample>(R"({"speed": "fast"})").error(), "invalid type: string \"fast\", expected f64");
}

TEST(JsonRecord, NestedListsMapsAndRows) {
  auto r = read_text<Sample>(R"({"count": 2, "points": [{"lat": 1, "lon": 2}, [3, 4]], "where": [5, 6],
      "counters": {"b": 2, "a": 1, "b": 3}, "rows": [[1.5, null, 2], []], "offset": -7})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->points, (std::vector<Coordinate>{{1, 2}, {3, 4}}));
  EXPECT_EQ(r->where, (Coordinate{5, 6}));
  // A repeated map key does not fail here, unlike a repeated record member: the last value, 3, is
  // kept.
  EXPECT_EQ(r->counters.at("b"), 3u);
  ASSERT_EQ(r->rows.size(), 2u);
  EXPECT_EQ(r->rows[0][1], std::nullopt);
  EXPECT_EQ(r->rows[0][2], 2.0);
  EXPECT_EQ(r->offset, -7);
  // The first failing element ends the read.
  EXPECT_EQ(via_tree<Sample>(R"({"count": 2, "points": [[1, 2], {"lat": 1}], "offset": 0})").error(),
            "missing field `lon`");
}

TEST(JsonRecord, EmptyObjectAndEmptyArray) {
  auto r = via_tree<Numbers>("{}");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, Numbers{});
  // Sample's array form expects 10 elements, so an empty array reports length 0.
  EXPECT_EQ(via_tree<Sample>("[]").error(), "invalid length 0, expected struct Sample with 10 elements");
}

TEST(JsonRecord, TreeRouteEntryPoints) {
  auto v = base::json::parse_json_value(R"({"lat": 1, "lon": 2})");
  ASSERT_TRUE(v.ok());
  // The type's own entry points read from an object, an array or any value, with the tree route's
  // messages.
  EXPECT_EQ(*Coordinate::from_json_object(v->as_object()), (Coordinate{1, 2}));
  auto a = base::json::parse_json_value("[1, 2, 3]");
  EXPECT_EQ(Coordinate::from_json_array(a->as_array()).error(), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(Coordinate::from_json_value(base::json::JsonValue(true)).error(),
            "invalid type: boolean `true`, expected struct Coordinate");
}

TEST(JsonRecord, NestingLimitAppliesToSkippedValues) {
  std::string deep = std::string(126, '[') + std::string(126, ']');
  // The record's brace plus 126 brackets is 127 levels, and the value still reads.
  EXPECT_TRUE(read_text<Coordinate>("{\"x\": " + deep + ", \"lat\": 1, \"lon\": 2}").ok());
  std::string deeper = std::string(127, '[') + std::string(127, ']');
  // The 127th bracket opens a 128th level and exceeds the limit; it sits at column 133, after the
  // 6 characters of {"x": .
  EXPECT_EQ(read_text<Coordinate>("{\"x\": " + deeper + "}").error(),
            "recursion limit exceeded at line 1 column 133");
}

}  // namespace
