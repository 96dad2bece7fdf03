/*
 * Checks the JSON writer and the value tree. It checks compact and pretty text for a parsed tree,
 * and the shortest text for doubles and floats. Random bit patterns are written and read back to
 * their exact bits. JsonValue and JsonObject are checked for equality by kind, member order,
 * replacement in place, erasure and independent copies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "base/json/parse.h"
#include "base/json/writer.h"

namespace {

using base::json::JsonObject;
using base::json::JsonValue;
using base::json::to_compact;
using base::json::to_pretty;

TEST(JsonWriter, CompactAndPrettyForms) {
  auto v = base::json::parse_json_value(R"({"b":[1,{"x":[]},{}],"a":{"c":null,"d":"\u0001\"q\"\n/"},"e":-3})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(to_compact(*v), R"({"b":[1,{"x":[]},{}],"a":{"c":null,"d":"\u0001\"q\"\n/"},"e":-3})");
  // Pretty output indents by two spaces per level and writes ": " after names. Empty lists and
  // objects stay on one line as [] and {}.
  EXPECT_EQ(to_pretty(*v),
            "{\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {\n"
            "      \"x\": []\n"
            "    },\n"
            "    {}\n"
            "  ],\n"
            "  \"a\": {\n"
            "    \"c\": null,\n"
            "    \"d\": \"\\u0001\\\"q\\\"\\n/\"\n"
            "  },\n"
            "  \"e\": -3\n"
            "}");
}

// Whole doubles get ".0", and integers never do. 1e16 switches to exponent form while
// 123456789012345.6 stays plain; likewise 1.5e-7 uses an exponent but 0.00001 does not. NaN and
// infinity become null. from_f32 writes the shortest text for the float itself, so 0.1f gives
// "0.1", while widening it to double first exposes the double's digits.
TEST(JsonWriter, FloatsInShortestForm) {
  struct FloatCase {
    JsonValue value;
    const char* text;
  };
  const FloatCase cases[] = {
      {JsonValue(3.0), "3.0"},
      {JsonValue(0.1), "0.1"},
      {JsonValue(0.1 + 0.2), "0.30000000000000004"},
      {JsonValue(-0.0), "-0.0"},
      {JsonValue(1e16), "1e16"},
      {JsonValue(123456789012345.6), "123456789012345.6"},
      {JsonValue(1.5e-7), "1.5e-7"},
      {JsonValue(0.00001), "0.00001"},
      {JsonValue(5e-324), "5e-324"},
      {JsonValue(1.7976931348623157e308), "1.7976931348623157e308"},
      {JsonValue(std::nan("")), "null"},
      {JsonValue(INFINITY), "null"},
      {JsonValue::from_f32(0.1f), "0.1"},
      {JsonValue::from_f32(16777216.0f), "16777216.0"},
      {JsonValue(static_cast<double>(0.1f)), "0.10000000149011612"},
      {JsonValue(42), "42"},
      {JsonValue(-42), "-42"},
      {JsonValue(UINT64_MAX), "18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_compact(c.value), c.text);
}

TEST(JsonWriter, EveryFloatReadsBackToTheSameBits) {
  // A fixed seed makes every run try the same 20000 patterns.
  std::mt19937_64 rng(7);
  for (int k = 0; k < 20000; ++k) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Non-finite values are skipped because they are written as null and would not read back as
    // numbers.
    if (!std::isfinite(d)) continue;
    std::string text = to_compact(JsonValue(d));
    auto back = base::json::parse_json_value(text);
    ASSERT_TRUE(back.ok()) << text;
    // Even whole values must come back as Float, which the ".0" suffix ensures.
    ASSERT_EQ(back->kind(), base::json::JsonKind::Float) << text;
    double e = back->as_float();
    // Bits are compared rather than values, so -0.0 read back as 0.0 would fail.
    ASSERT_EQ(std::memcmp(&d, &e, sizeof d), 0) << text;
  }
  for (int k = 0; k < 20000; ++k) {
    uint32_t bits = static_cast<uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f)) continue;
    std::string text = to_compact(JsonValue::from_f32(f));
    auto back = base::json::parse_json_value(text);
    ASSERT_TRUE(back.ok()) << text;
    // The float text is the shortest for the float, so it is checked after narrowing back to
    // float, not as a double.
    ASSERT_EQ(static_cast<float>(back->as_float()), f) << text;
  }
}

TEST(JsonValueTree, KeepsKindsAndOrder) {
  static_assert(sizeof(JsonValue) == 12);
  // Kind takes part in equality: integer 5 and float 5.0 differ, while signed and unsigned 5 are
  // both UInt.
  EXPECT_NE(JsonValue(5), JsonValue(5.0));
  EXPECT_EQ(JsonValue(5), JsonValue(5u));
  EXPECT_EQ(JsonValue(-1).kind(), base::json::JsonKind::NegInt);
  JsonObject o;
  o.set("z", 1);
  o.set("a", 2);
  // Setting "z" again replaces its value in place, and insert(1, ...) puts "m" at index 1, giving
  // z, m, a.
  o.set("z", 3);
  o.insert(1, "m", "x");
  JsonValue v(o);
  EXPECT_EQ(to_compact(v), R"({"z":3,"m":"x","a":2})");
  JsonValue removed;
  // erase reports whether the name was there and hands the removed value to the optional
  // out-parameter.
  EXPECT_TRUE(v.as_object().erase("z", &removed));
  EXPECT_EQ(removed, JsonValue(3));
  EXPECT_FALSE(v.as_object().erase("nope"));
  JsonValue copy = v;
  copy.as_object().set("a", 9);
  // The copy is independent: setting "a" in it leaves the original at 2.
  EXPECT_EQ(v.find("a")->as_uint(), 2u);
  EXPECT_EQ(to_compact(copy), R"({"m":"x","a":9})");
}

}  // namespace
