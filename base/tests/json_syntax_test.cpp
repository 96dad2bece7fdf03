// The JSON syntax messages of the text route, each with its exact position.

#include <gtest/gtest.h>

#include <string>

#include "base/json/parse.h"
#include "base/json/writer.h"

namespace {

using base::json::parse_json_value;

// Each case pairs an input that must fail with the whole expected error text, position included,
// so any change in wording or position fails the test.
struct SyntaxCase {
  std::string text;
  std::string message;
};

// Columns count from 1 and point at the character being read when the error was found: in "{\"a\"
// 1}" the `1` is the sixth character, so column 6. When input runs out, the column is the number
// of characters read, so "" gives column 0 and "[1," gives column 3. The invalid byte in
// "\"\xff\"" is reported at column 3, the closing quote. "1e400" is reported at its last digit,
// column 5.
TEST(JsonSyntax, EveryMessageWithItsPosition) {
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[x]", "expected value at line 1 column 2"},
      {"nulx", "expected ident at line 1 column 4"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "unexpected end of hex escape at line 1 column 6"},
      {"\"\\uD800x\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\\uDC00\"", "invalid unicode code point at line 1 column 7"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.e3", "invalid number at line 1 column 3"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[\n  1 2]", "expected `,` or `]` at line 2 column 5"},
      {"{\n\"a\":\n tru }", "expected ident at line 3 column 5"},
  };
  // Every case must fail; streaming the input into each assertion names the case that broke.
  for (const auto& c : cases) {
    auto r = parse_json_value(c.text);
    // ASSERT stops at the first input that parses, because reading error() from a successful
    // result would be meaningless.
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.message) << c.text;
  }
}

// 127 nested lists parse, and the 128th opening bracket fails at column 128. Objects count as
// levels too: each "{\"a\":" is 5 characters, so the 128th brace starts at 5 × 127 + 1 = 636.
TEST(JsonSyntax, NestingLimitIs127Levels) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse_json_value(ok).ok());
  std::string deep = std::string(128, '[') + std::string(128, ']');
  auto r = parse_json_value(deep);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int k = 0; k < 128; ++k) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_EQ(parse_json_value(objects).error(), "recursion limit exceeded at line 1 column 636");
}

// Space, tab, carriage return and newline may follow the value. A form feed is not white space
// here and is reported as trailing characters at its own column, 3.
TEST(JsonSyntax, TrailingWhiteSpaceIsAllowed) {
  EXPECT_TRUE(parse_json_value("{} \n").ok());
  EXPECT_TRUE(parse_json_value(" \t\r\n[ ] ").ok());
  EXPECT_EQ(parse_json_value("{}\f").error(), "trailing characters at line 1 column 3");
}

// A non-negative integer stays UInt up to 18446744073709551615, and one more becomes Float. A
// negative integer stays NegInt down to -9223372036854775808, and one less becomes Float. "-0",
// any fraction and any exponent give Float even when the value is whole, so "5.0" and "1e3" are
// floats. An underflowing "1E-400" reads as 0.0 without error, unlike the out-of-range "1e400".
TEST(JsonSyntax, NumbersKeepTheirKind) {
  struct NumberCase {
    const char* text;
    base::json::JsonKind kind;
    const char* written;
  };
  using K = base::json::JsonKind;
  const NumberCase cases[] = {
      {"0", K::UInt, "0"},
      {"18446744073709551615", K::UInt, "18446744073709551615"},
      {"18446744073709551616", K::Float, "1.8446744073709552e19"},
      {"-5", K::NegInt, "-5"},
      {"-9223372036854775808", K::NegInt, "-9223372036854775808"},
      {"-9223372036854775809", K::Float, "-9.223372036854776e18"},
      {"-0", K::Float, "-0.0"},
      {"5.0", K::Float, "5.0"},
      {"1e3", K::Float, "1000.0"},
      {"1E-400", K::Float, "0.0"},
      {"-2.5e-3", K::Float, "-0.0025"},
      {"1e16", K::Float, "1e16"},
      {"0.1", K::Float, "0.1"},
  };
  for (const auto& c : cases) {
    auto r = parse_json_value(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(r->kind(), c.kind) << c.text;
    EXPECT_EQ(base::json::to_compact(*r), c.written) << c.text;
  }
}

TEST(JsonSyntax, StringsDecodeEscapesAndSurrogatePairs) {
  auto r = parse_json_value(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->as_string(), "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_TRUE(parse_json_value("\"\xc3\xa9\"").ok());
  EXPECT_FALSE(parse_json_value("\"\xc3\"").ok());
  EXPECT_FALSE(parse_json_value("\"\xed\xa0\x80\"").ok());  // an encoded surrogate is not UTF-8
}

TEST(JsonSyntax, RepeatedNameKeepsFirstPlaceAndLastValue) {
  // "a" keeps the first slot it was given, but its value becomes the later 3.
  auto r = parse_json_value(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(base::json::to_compact(*r), R"({"a":3,"b":2})");
  // Large objects take the indexed path.
  std::string text = "{";
  // Keys k0 to k39 each hold their own index. The repeated k3 closes the object, so the text stays
  // valid.
  for (int k = 0; k < 40; ++k) text += "\"k" + std::to_string(k) + "\":" + std::to_string(k) + ",";
  text += "\"k3\":\"again\"}";
  auto big = parse_json_value(text);
  ASSERT_TRUE(big.ok());
  // The repeat adds no member: the count stays 40 and slot 3 holds the new value.
  EXPECT_EQ(big->as_object().size(), 40u);
  EXPECT_EQ(big->as_object().at(3).value.as_string(), "again");
}

}  // namespace
