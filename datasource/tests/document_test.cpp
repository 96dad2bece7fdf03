/*
 * Tests reading a `Document` from JSON. `read_both` and `fail_both` come from both_routes.h and
 * check a value or an exact error message. The two routes compared directly are the text parser
 * `parse_document_json` and `tree_route`, which goes through a parsed JSON value; they disagree on
 * repeated keys and on over-long arrays. The cases cover the object form and the positional array
 * form, null and unknown members, type errors in nested structures, and the text-level limits:
 * trailing characters, a byte-order mark and nesting depth.
 */
#include "datasource/document/document.h"

#include <gtest/gtest.h>

#include "base/json/parse.h"
#include "both_routes.h"

namespace {

using datasource::Document;
using test_support::fail_both;
using test_support::read_both;

// Null members and unknown keys leave the defaults; key matching is case-sensitive, so "Boats" is
// ignored. An array of five elements is accepted. Arrays of zero or four elements fail, with a
// message that counts nine elements.
TEST(DocumentJson, EmptyForms) {
  const Document empty = read_both<Document>("{}");
  EXPECT_EQ(empty, Document{});
  EXPECT_FALSE(empty.version);
  EXPECT_EQ(read_both<Document>("[null, null, null, null, null]"), Document{});
  EXPECT_EQ(read_both<Document>(R"({"boats": null, "Boats": [{"key": "x"}], "metaData": {"saved": 1}})"), Document{});
  fail_both<Document>("[]", "invalid length 0, expected struct Document with 9 elements");
  fail_both<Document>(R"(["a", "b", "c", "d"])", "invalid length 4, expected struct Document with 9 elements");
}

// Values are taken as written, with no cross-checks. Highlighted time ranges may be objects or
// positional arrays.
TEST(DocumentJson, Members) {
  const Document d = read_both<Document>(R"({
    "version": "2.4", "eventTimezone": "Europe/Berlin", "mainBoatKey": "nobody", "secondaryBoatKey": "b",
    "selectedRaceKey": "r",
    "boats": [{"key": "b"}, {"key": "b"}], "races": [{}], "mediaGroups": [{"assets": [{}]}],
    "highlightedTimeRanges": [{}, [null, null, null]]})");
  EXPECT_EQ(d.version, "2.4");
  EXPECT_EQ(d.main_boat_key, "nobody");  // need not name a boat
  EXPECT_EQ(d.boats.size(), 2u);         // keys need not be unique
  EXPECT_EQ(d.media_groups[0].assets.size(), 1u);
  EXPECT_EQ(d.highlighted_time_ranges.size(), 2u);
}

// Each type error names the expected type. The `month` case shows that a required field deep in a
// nested struct fails the whole document.
TEST(DocumentJson, Failures) {
  fail_both<Document>(R"({"boats": {}})", "invalid type: map, expected a sequence");
  fail_both<Document>(R"({"version": 3})", "invalid type: integer `3`, expected a string");
  fail_both<Document>(R"({"boats": [null]})", "invalid type: null, expected struct Boat");
  fail_both<Document>(R"({"races": [1]})", "invalid type: integer `1`, expected struct Race");
  fail_both<Document>(R"({"mediaGroups": ["g"]})", "invalid type: string \"g\", expected struct MediaGroup");
  fail_both<Document>(R"({"highlightedTimeRanges": [true]})",
                      "invalid type: boolean `true`, expected struct HighlightedTimeRange");
  fail_both<Document>(R"({"mediaGroups": [{"assets": [{"timestamps": [{"timeComponents": {"year": 1}}]}]}]})",
                      "missing field `month`");
  fail_both<Document>("7", "invalid type: integer `7`, expected struct Document");
}

// The text route refuses a repeated key and reports its position, while the tree route keeps the
// last value. Both refuse ten array elements, each with its own message. `from_json_array` reads
// element 0 as the version string, so `1` fails there.
TEST(DocumentJson, RoutesDifferOnRepeatsAndLength) {
  const char* twice = R"({"version": "1", "races": [], "version": "2"})";
  EXPECT_EQ(datasource::parse_document_json(twice).error(), "duplicate field `version` at line 1 column 39");
  EXPECT_EQ(test_support::tree_route<Document>(twice)->version, "2");
  const char* races_twice = R"({"races": [], "races": [{}]})";
  EXPECT_EQ(test_support::without_position(datasource::parse_document_json(races_twice).error()),
            "duplicate field `races`");
  EXPECT_EQ(test_support::tree_route<Document>(races_twice)->races.size(), 1u);
  const char* ten = "[null, null, null, null, null, [], [], [], [], null]";
  EXPECT_EQ(datasource::parse_document_json(ten).error(), "trailing characters at line 1 column 48");
  EXPECT_EQ(test_support::tree_route<Document>(ten).error(), "invalid length 10, expected fewer elements in array");
  auto tree = base::json::parse_json_value("[1]");
  EXPECT_EQ(Document::from_json_array(tree->as_array()).error(),
            "invalid type: integer `1`, expected a string");
  auto object = base::json::parse_json_value(R"({"version": "9"})");
  EXPECT_EQ(Document::from_json_object(object->as_object())->version, "9");
}

// Trailing white space is allowed and anything else after the value is refused. `deep` nests an
// object plus 126 arrays, 127 levels, and parses. `deeper` has 128 levels and hits the recursion
// limit.
TEST(ParseDocumentJson, TextEntry) {
  EXPECT_EQ(datasource::parse_document_json("").error(), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(datasource::parse_document_json("{} x").error(), "trailing characters at line 1 column 4");
  EXPECT_TRUE(datasource::parse_document_json("{} \n").ok());
  // A byte-order mark is not white space.
  EXPECT_FALSE(datasource::parse_document_json("\xEF\xBB\xBF{}").ok());
  std::string deep(127, '[');
  deep = R"({"x": )" + deep.substr(1) + std::string(126, ']') + "}";
  EXPECT_TRUE(datasource::parse_document_json(deep).ok());
  std::string deeper = R"({"x": )" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(test_support::without_position(datasource::parse_document_json(deeper).error()),
            "recursion limit exceeded");
}

}  // namespace
