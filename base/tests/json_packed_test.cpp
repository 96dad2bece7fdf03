// Packed arrays: a dense array read with packing is held as its text, and is written, compared,
// looked into, changed and read into records as the plain array it stands for.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "base/tests/json_test_records.h"

namespace {

using base::json::JsonKind;
using base::json::JsonPacking;
using base::json::JsonValue;

JsonValue parse(std::string_view text, JsonPacking packing) {
  auto v = base::json::parse_json_value(text, packing);
  EXPECT_TRUE(v.ok()) << text << ": " << v.error();
  return v.ok() ? std::move(*v) : JsonValue();
}

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  for (size_t k = 0; k < times; ++k) out += piece;
  return out;
}

// Arrays of tiny values, which pack, beside ones that do not; repeated names, white space, number
// spellings that the writer spells otherwise, escapes, deep nesting.
const char* const kTexts[] = {
    "[[],[],[]]",
    "[0, 1, 2, 3]",
    R"({"x": [ [ ] , [0] , [1.50, -0.0, 1e2, 1E-7, 5e-324] ], "y": {"z": [[null, true, false]]}})",
    R"([{"a": 1, "a": [2, 3], "b": {}}, {}, "text", "\u00e9\n\u0001", ""])",
    R"({"big": [18446744073709551615, -9223372036854775808, 0.1, 123456789012345678901234567890]})",
    "[[[[[[]]]]], [[[[0]]]]]",
    R"({"names": ["a text long enough to need a block of its own", "b"], "n": [1]})",
    "[]",
};

TEST(PackedArrays, ADenseArrayIsHeldAsItsText) {
  const JsonValue dense = parse(" [[], [],[]]", JsonPacking::DenseArraysAnySize);
  EXPECT_TRUE(dense.is_packed());
  EXPECT_EQ(dense.kind(), JsonKind::Array);
  EXPECT_EQ(dense.packed_text(), "[[], [],[]]");
  // A long text is held at about its size: an array of them is not dense.
  EXPECT_FALSE(parse("[\"" + repeated("text ", 40) + "\"]", JsonPacking::DenseArraysAnySize).is_packed());
  // Without packing, and below a MiB of plain form, an array stays plain.
  EXPECT_FALSE(parse("[[],[],[]]", JsonPacking::None).is_packed());
  EXPECT_FALSE(parse("[[],[],[]]", JsonPacking::DenseArrays).is_packed());
  // 1.2 MB of empty arrays would take 18 MB plain.
  const std::string many = "[" + repeated("[],", 400000) + "[]]";
  const JsonValue big = parse(many, JsonPacking::DenseArrays);
  ASSERT_TRUE(big.is_packed());
  EXPECT_EQ(big.packed_text().size(), many.size());
  EXPECT_EQ(big.as_array().size(), 400001u);
  // Packed inside a plain object, which keeps its other members plain.
  const JsonValue body = parse(R"({"key": "k", "x": )" + many + "}", JsonPacking::DenseArrays);
  EXPECT_FALSE(body.is_packed());
  EXPECT_TRUE(body.find("x")->is_packed());
  EXPECT_EQ(body.find("key")->as_string(), "k");
}

TEST(PackedArrays, WrittenComparedAndLookedIntoAsPlain) {
  for (const char* text : kTexts) {
    const JsonValue plain = parse(text, JsonPacking::None);
    const JsonValue packed = parse(text, JsonPacking::DenseArraysAnySize);
    EXPECT_EQ(base::json::to_compact(packed), base::json::to_compact(plain)) << text;
    EXPECT_EQ(base::json::to_pretty(packed), base::json::to_pretty(plain)) << text;
    EXPECT_TRUE(packed == plain) << text;
    EXPECT_TRUE(plain == packed) << text;
    EXPECT_TRUE(packed == parse(text, JsonPacking::DenseArraysAnySize)) << text;
    // Looked into, element by element, as a plain array.
    if (packed.is_array()) {
      EXPECT_TRUE(JsonValue(packed.as_array()) == plain) << text;
    }
  }
  EXPECT_FALSE(parse("[[1],[2]]", JsonPacking::DenseArraysAnySize) == parse("[[1],[3]]", JsonPacking::None));
  EXPECT_FALSE(parse("[[1],[2]]", JsonPacking::DenseArraysAnySize) == parse("[[1],[2],[]]", JsonPacking::None));
  EXPECT_TRUE(parse("[[1], [2]]", JsonPacking::DenseArraysAnySize) == parse("[[1],[2]]", JsonPacking::DenseArraysAnySize));
  EXPECT_FALSE(parse("[[1],[2]]", JsonPacking::DenseArraysAnySize) == parse("[[1],[2.0]]", JsonPacking::DenseArraysAnySize));
}

TEST(PackedArrays, AChangeMakesItPlainAndCopiesStayApart) {
  JsonValue packed = parse("[[],[0],[1]]", JsonPacking::DenseArraysAnySize);
  ASSERT_TRUE(packed.is_packed());
  const JsonValue copy = packed;
  EXPECT_TRUE(copy.is_packed());
  EXPECT_EQ(copy.packed_text().data(), packed.packed_text().data()) << "a copy shares the text";

  packed.as_array().push_back(JsonValue(7));
  EXPECT_FALSE(packed.is_packed());
  EXPECT_EQ(base::json::to_compact(packed), "[[],[0],[1],7]");
  EXPECT_EQ(base::json::to_compact(copy), "[[],[0],[1]]");

  // The only holder keeps the elements already looked up.
  JsonValue alone = parse("[[],[0],[1]]", JsonPacking::DenseArraysAnySize);
  const JsonValue& second = std::as_const(alone).as_array()[1];
  EXPECT_EQ(&second, &alone.as_array()[1]);
  EXPECT_FALSE(alone.is_packed());

  // An element changed in place, the rest written as read.
  JsonValue nested = parse(R"({"x": [[0], [1.50], [2]]})", JsonPacking::DenseArraysAnySize);
  nested.find("x")->as_array()[0] = JsonValue("zero");
  EXPECT_EQ(base::json::to_compact(nested), R"({"x":["zero",[1.5],[2]]})");
}

// What a look returned stays valid while the value lives, whatever its copies do: every order of
// const and non-const looks by a value and one or two copies, then every order of dropping all
// but one, reading what each live value's looks returned after each drop (AddressSanitizer tells
// a read of freed memory).
TEST(PackedArrays, ALookStaysValidWhileTheValueLives) {
  constexpr const char* kText = "[[0],[1],[2]]";
  for (int values = 2; values <= 3; ++values) {
    // Each look: (value, non-const).
    std::vector<std::pair<int, bool>> looks;
    for (int v = 0; v < values; ++v) looks.insert(looks.end(), {{v, false}, {v, true}});
    std::sort(looks.begin(), looks.end());
    do {
      std::vector<int> drops(values);
      std::iota(drops.begin(), drops.end(), 0);
      do {
        std::vector<std::optional<JsonValue>> held(values);
        held[0] = parse(kText, JsonPacking::DenseArraysAnySize);
        ASSERT_TRUE(held[0]->is_packed());
        for (int v = 1; v < values; ++v) held[v] = *held[0];
        std::vector<std::vector<const JsonValue*>> seen(values);
        for (auto [v, changeable] : looks) {
          seen[v].push_back(changeable ? &held[v]->as_array()[1] : &std::as_const(*held[v]).as_array()[1]);
        }
        for (int k = 0; k + 1 < values; ++k) {
          held[drops[k]].reset();
          for (int v = 0; v < values; ++v) {
            if (!held[v]) continue;
            for (const JsonValue* element : seen[v]) EXPECT_EQ(base::json::to_compact(*element), "[1]");
            EXPECT_EQ(base::json::to_compact(*held[v]), kText);
          }
        }
      } while (std::next_permutation(drops.begin(), drops.end()));
    } while (std::next_permutation(looks.begin(), looks.end()));
  }
}

// The records read from a packed tree are those of the plain tree, and so are the failures.
TEST(PackedArrays, RecordsReadAsFromThePlainTree) {
  const char* texts[] = {
      R"({"count": 1, "points": [{"lat": 1, "lon": 2}, [3, 4]], "offset": 0, "tags": ["a", "b"]})",
      R"({"count": 1, "points": [], "offset": 0, "rows": [[null], [1, 2.5], []], "unknown": [[[]]]})",
      R"(["n", 1, null, null, [], null, true, null, null, 3])",
      R"(["n", 1, null, null, [], null, true, null, null, 3, 4])",
      R"({"count": 1, "points": [[1, 2, 3]], "offset": 0})",
      R"({"count": 1, "points": [[1]], "offset": 0})",
      R"({"count": 1, "points": [], "offset": 0, "rows": [[true]]})",
  };
  for (const char* text : texts) {
    auto plain = base::json::from_json_value<jsontest::Sample>(parse(text, JsonPacking::None));
    auto packed = base::json::from_json_value<jsontest::Sample>(parse(text, JsonPacking::DenseArraysAnySize));
    ASSERT_EQ(plain.ok(), packed.ok()) << text;
    if (plain.ok()) {
      EXPECT_EQ(*plain, *packed) << text;
    } else {
      EXPECT_EQ(plain.error(), packed.error()) << text;
    }
  }
}

// Lists charge the budget as they grow: within the limit they read, past it both routes refuse
// with the same message.
TEST(RecordBudget, ListsPastTheLimitAreRefused) {
  const std::string small = "[" + repeated("{},", 99) + "{}]";
  const std::string large = "[" + repeated("{},", 20000) + "{}]";  // 64-byte records: past a MiB
  for (JsonPacking packing : {JsonPacking::None, JsonPacking::DenseArraysAnySize}) {
    base::json::RecordBudget budget(1 << 20);
    auto read = base::json::from_json_value<std::vector<jsontest::Numbers>>(parse(small, packing), &budget);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->size(), 100u);
    EXPECT_GE(budget.used(), 100 * sizeof(jsontest::Numbers));

    base::json::RecordBudget tight(1 << 20);
    EXPECT_EQ(base::json::from_json_value<std::vector<jsontest::Numbers>>(parse(large, packing), &tight).error(),
              "too large to open: its records would take more than 1 MiB of memory");
  }
  base::json::RecordBudget text_budget(1 << 20);
  auto direct = base::json::read_text<std::vector<jsontest::Numbers>>(large, &text_budget);
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(direct.error().rfind("too large to open: its records would take more than 1 MiB of memory at line 1", 0), 0u)
      << direct.error();
  // Maps charge per entry.
  std::string counters = R"({"count": 1, "points": [], "offset": 0, "counters": {)";
  for (int k = 0; k < 20000; ++k) counters += (k ? ",\"" : "\"") + std::to_string(k) + "\": 1";
  counters += "}}";
  base::json::RecordBudget map_budget(1 << 20);
  EXPECT_FALSE(base::json::read_text<jsontest::Sample>(counters, &map_budget).ok());
  EXPECT_TRUE(base::json::read_text<jsontest::Sample>(counters).ok());
}

}  // namespace
