#include "base/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidPart) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"data/a.dat", "data/a.dat"},
      {"B\xC3\xB6t \xE2\x9B\xB5 \xF0\x9F\x8C\x8A", "B\xC3\xB6t \xE2\x9B\xB5 \xF0\x9F\x8C\x8A"},
      {"a\xFF" "b", "a" + r + "b"},                   // a byte that never leads
      {"\x80\xBF", r + r},                            // lone continuation bytes
      {"\xC0\xAF", r + r},                            // overlong lead
      {"\xE2\x9B", r},                                // cut short at the end
      {"\xE2\x9B" "x", r + "x"},                      // cut short before ASCII
      {"\xF0\x9F\x8C", r},                            // three of four bytes
      {"\xED\xA0\x80", r + r + r},                    // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},            // above U+10FFFF
      {"\xE0\x80\xAF", r + r + r},                    // overlong three-byte form
      {"\xF0\x9F\x8C\xE2\x9B\xB5", r + "\xE2\x9B\xB5"},  // a sequence broken by another
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::utf8_lossy(c.in), c.out) << c.in;
    // Valid exactly when nothing is replaced.
    EXPECT_EQ(base::is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(Utf8CodePoints, DecodesEachSequence) {
  EXPECT_EQ(base::utf8_code_points("B\xC3\xB6t \xE2\x80\x94 \xF0\x9F\x8C\x8A"), U"B\u00F6t \u2014 \U0001F30A");
  EXPECT_EQ(base::utf8_code_points("a\xFF\xE2\x9B"), U"a\uFFFD\uFFFD");
  EXPECT_EQ(base::utf8_code_points(""), U"");
}


TEST(Utf8Head, TakesWholeCodePointsInPlace) {
  struct Case {
    std::string_view text;
    std::size_t count;
    std::string_view head;
  };
  const Case cases[] = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 9, "abc"},
      {"\xC3\xA9t\xC3\xA9", 1, "\xC3\xA9"},
      {"\xC3\xA9t\xC3\xA9", 3, "\xC3\xA9t\xC3\xA9"},
      {"\xE2\x80\xA6\xF0\x9F\x98\x80x", 2, "\xE2\x80\xA6\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    const std::string_view head = base::utf8_head(c.text, c.count);
    EXPECT_EQ(head, c.head) << c.text << " " << c.count;
    EXPECT_EQ(head.data(), c.text.data());
  }
}

// Walking code point by code point reads what utf8_code_points reads, one step at a time.
TEST(Utf8Next, StepsLikeTheWholeReading) {
  for (std::string_view text : {"B\xC3\xB6t \xE2\x80\x94 \xF0\x9F\x8C\x8A", "a\xFF\xE2\x9B", "\xE2\x82x\xC3", ""}) {
    std::u32string walked;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t before = at;
      walked += base::utf8_next(text, at);
      ASSERT_GT(at, before);
    }
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(walked, base::utf8_code_points(text)) << text;
  }
}

}  // namespace
