/*
 * Tests the number text helpers. plain_number gives the shortest digits without exponent, and
 * fixed_number rounds to a number of decimals and right-aligns. right_aligned pads by characters,
 * and read_unsigned_decimal accepts only bare digits with an optional plus.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/number_text.h"

namespace base {
namespace {

// Whole values print with no ".0". Very large and very small values are written out in full, as
// 1e21 shows with 22 digits and 1e-7 with its leading zeros. NaN and the infinities print as
// "NaN", "inf" and "-inf".
TEST(NumberTextTest, PlainFormIsShortestWithoutExponent) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {8, "8"},          {12.5, "12.5"},   {-0.25, "-0.25"}, {0.1, "0.1"},
      {1e21, "1000000000000000000000"},    {1e-7, "0.0000001"},
      {1718445600.123, "1718445600.123"},  {0.30000000000000004, "0.30000000000000004"},
      {std::nan(""), "NaN"},               {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_number(c.value), c.text) << c.text;
}

// Rounding works on the stored binary value: an exact tie goes to the even digit. Width pads on
// the left, NaN included.
TEST(NumberTextTest, FixedFormRoundsAndAligns) {
  const struct {
    double value;
    int decimals;
    std::size_t width;
    std::string text;
  } cases[] = {
      {12.345, 1, 0, "12.3"},
      {0.25, 1, 0, "0.2"},  // the nearest even digit on an exact tie
      {0.35, 1, 0, "0.3"},  // 0.35 is stored just below the tie
      {2.5, 0, 0, "2"},     // no point at all for no decimals
      {3.5, 0, 0, "4"},
      {1718445600, 1, 8, "1718445600.0"},  // wider than the field: never cut
      {-3, 1, 8, "    -3.0"},
      {0.5, 2, 0, "0.50"},
      {std::nan(""), 1, 8, "     NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed_number(c.value, c.decimals, c.width), c.text) << c.text;
  // The largest values print every digit of their exact binary value.
  const std::string largest = fixed_number(-std::numeric_limits<double>::max(), 2);
  // One sign, 309 integer digits of the largest double, then a point and two decimals.
  EXPECT_EQ(largest.size(), 1u + 309u + 3u);
  EXPECT_EQ(largest.substr(0, 18), "-17976931348623157");
  EXPECT_EQ(largest.substr(largest.size() - 3), ".00");
}

TEST(NumberTextTest, RightAlignedCountsCharactersNotBytes) {
  EXPECT_EQ(right_aligned("?", 8), "       ?");
  // The ellipsis is one character of three bytes, so a width of 3 adds two spaces.
  EXPECT_EQ(right_aligned("…", 3), "  …");
  EXPECT_EQ(right_aligned("longer", 3), "longer");
}

TEST(NumberTextTest, UnsignedDecimalTakesDigitsWithAnOptionalPlus) {
  EXPECT_EQ(read_unsigned_decimal("12"), 12u);
  EXPECT_EQ(read_unsigned_decimal("+3"), 3u);
  EXPECT_EQ(read_unsigned_decimal("18446744073709551615"), UINT64_MAX);
  // Refused: empty, a sign alone, minus, surrounding spaces, fractions, a doubled plus, and one
  // past UINT64_MAX.
  for (const char* bad : {"", "+", "-1", " 1", "1 ", "x", "1.5", "18446744073709551616", "++1"}) {
    EXPECT_EQ(read_unsigned_decimal(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace base
