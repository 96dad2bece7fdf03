/*
 * Tests UTC text and component conversions over years -100000 to 100000. The cases cover ISO
 * formatting with millisecond rounding, tenth-second formatting, a lenient ISO parser, and
 * conversions between Unix seconds and calendar components. Formatting and parsing are also
 * checked against each other by round trip.
 */
#include "base/time/utc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/time/civil.h"

namespace {

using base::format_iso_utc;
using base::parse_iso_time;

TEST(FormatIsoUtc, RoundsHalfAwayFromZero) {
  const struct {
    double t;
    const char* text;
  } cases[] = {
      {0.0, "1970-01-01T00:00:00.000Z"},
      {-0.0005, "1969-12-31T23:59:59.999Z"},
      {0.0005, "1970-01-01T00:00:00.001Z"},
      {0.9995, "1970-01-01T00:00:01.000Z"},
      {-1.0, "1969-12-31T23:59:59.000Z"},
      {1709642096.789, "2024-03-05T12:34:56.789Z"},
      {std::nan(""), "1970-01-01T00:00:00.000Z"},
      {-62135596800.0, "0001-01-01T00:00:00.000Z"},
      {-62167219200.0 - 86400.0, "-001-12-31T00:00:00.000Z"},
  };
  // Half a millisecond rounds away from zero. -0.0005 becomes -0.001, which shows as 23:59:59.999
  // on the day before, and 0.9995 carries into second 1. NaN formats as the epoch, and year -1 is
  // written as a sign and three digits.
  for (const auto& c : cases) EXPECT_EQ(format_iso_utc(c.t), c.text) << c.t;
}

TEST(FormatIsoUtc, ExtremeYears) {
  const double hi = static_cast<double>(*base::days_from_civil(100000, 12, 31)) * 86400.0;
  const double lo = static_cast<double>(*base::days_from_civil(-100000, 1, 1)) * 86400.0;
  EXPECT_EQ(format_iso_utc(hi), "100000-12-31T00:00:00.000Z");
  EXPECT_EQ(format_iso_utc(lo), "-100000-01-01T00:00:00.000Z");
  // Saturating instead of overflowing: still a text, never a crash.
  EXPECT_FALSE(format_iso_utc(std::numeric_limits<double>::infinity()).empty());
  EXPECT_FALSE(format_iso_utc(-1e300).empty());
}

TEST(FormatUtcTenths, TruncatesTenths) {
  // Tenths are cut, not rounded, so 1.99 shows as .9. split_utc_date_time returns the date and the
  // millisecond time as two texts.
  EXPECT_EQ(base::format_utc_tenths(1.99), "1970-01-01 00:00:01.9 +00:00");
  EXPECT_EQ(base::split_utc_date_time(86400.25).first, "1970-01-02");
  EXPECT_EQ(base::split_utc_date_time(86400.25).second, "00:00:00.250");
}

TEST(ParseIsoTime, Table) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"2024-03-05T12:34:56.789Z", 1709642096.789},
      {"2024-03-05 12:34", 1709642040.0},
      {" 2024-03-05T12:34:56.789ZZ ", 1709642096.789},
      {"\t2024-03-05T12:34:56\n", 1709642096.0},
      {"\u00a02024-03-05T12:34:56\u3000", 1709642096.0},
      {"2024-03-05", std::nullopt},
      {"2024-02-30T00:00", std::nullopt},
      {"-0044-03-15T00:00", std::nullopt},
      {"2024-03-05T12:00:00+01:00", std::nullopt},
      {"2024-03-05T24:00:00", 1709683200.0},
      {"2024-03-05T25:00", 1709686800.0},
      {"+2024-03-05T1:2:3e1", 1709600550.0},
      {"2024-03-05T12:00:00z", std::nullopt},
      {"2024-03-05T12", std::nullopt},
      {"2024-03-05T12:", std::nullopt},
      {"2024-03-05T12:00:", std::nullopt},
      {"2024-03T12:00", std::nullopt},
      {"2024-03-05-extra T12:00", 1709640000.0},
      {"2024-03-05-9T12:00:00:99", 1709640000.0},
      {"2024-03-05T12:00:.5", 1709640000.5},
      {"2024-03-05T12:00:5.", 1709640005.0},
      {"2024-03-05T12:00:-1", 1709639999.0},
      {"2024-03-05T12:00:nan", std::nullopt},
      {"2024-03-05T12:00:inf", std::nullopt},
      {"2024-03-05T12:00:1e400", std::nullopt},
      {"2024-03-05T-1:00", std::nullopt},
      {"2024-+3-05T12:00", 1709640000.0},
      {"2024-03-05T4294967296:00", std::nullopt},
      {"100000-12-31T00:00", 3093559516800.0},
      {"100001-01-01T00:00", std::nullopt},
      {"", std::nullopt},
      {"T", std::nullopt},
  };
  // The table shows the parser's rules. Unicode white space around the text is ignored, and so is
  // text after the day or after the seconds. A time needs at least hours and minutes. Hours may
  // pass 23 and roll over, so 25:00 adds 90000 to 1709596800. Numbers may carry a plus sign or an
  // exponent: "1:2:3e1" adds 3600 + 120 + 30. Seconds may be negative. A leading minus on the
  // year, UTC offsets, lower-case z, NaN, infinity and out-of-range numbers are refused.
  for (const auto& c : cases) {
    const auto got = parse_iso_time(c.text);
    ASSERT_EQ(got.has_value(), c.value.has_value()) << "'" << c.text << "'";
    if (got) {
      // The expected seconds are written as decimal fractions, so they are compared within double
      // precision, not exactly.
      EXPECT_DOUBLE_EQ(*got, *c.value) << "'" << c.text << "'";
    }
  }
}

TEST(ParseIsoTime, RoundTripsFormattedTimes) {
  for (double t : {0.0, 1.5, -86400.001, 1709642096.789, 4102444800.0}) {
    const auto back = parse_iso_time(format_iso_utc(t));
    ASSERT_TRUE(back);
    // Every value here has at most millisecond digits, so the formatted text holds it whole, and
    // the tolerance only absorbs double rounding.
    EXPECT_NEAR(*back, t, 1e-6);
  }
}

TEST(UtcComponents, ToUnixTime) {
  using base::unix_time_from_utc_components;
  // Months and days here count from 1. Milliseconds must stay below 1000, seconds below 60,
  // minutes below 60 and hours below 24.
  EXPECT_EQ(unix_time_from_utc_components(2024, 1, 1, 0, 0, 0, 0), 1704067200.0);
  EXPECT_DOUBLE_EQ(*unix_time_from_utc_components(2024, 3, 5, 12, 34, 56, 789), 1709642096.789);
  EXPECT_FALSE(unix_time_from_utc_components(2024, 1, 1, 0, 0, 0, 1000));
  EXPECT_FALSE(unix_time_from_utc_components(2024, 1, 1, 0, 0, 60, 0));
  EXPECT_FALSE(unix_time_from_utc_components(2024, 1, 1, 24, 0, 0, 0));
  EXPECT_FALSE(unix_time_from_utc_components(2024, 1, 1, 0, 60, 0, 0));
  EXPECT_FALSE(unix_time_from_utc_components(2023, 2, 29, 0, 0, 0, 0));
  EXPECT_FALSE(unix_time_from_utc_components(2024, 0, 1, 0, 0, 0, 0));
  EXPECT_TRUE(unix_time_from_utc_components(-100000, 1, 1, 0, 0, 0, 0));
  EXPECT_TRUE(unix_time_from_utc_components(100000, 12, 31, 23, 59, 59, 999));
  EXPECT_FALSE(unix_time_from_utc_components(-100001, 12, 31, 0, 0, 0, 0));
  EXPECT_FALSE(unix_time_from_utc_components(100001, 1, 1, 0, 0, 0, 0));
}

TEST(UtcComponents, FromUnixTime) {
  const auto c = base::utc_components_from_unix_time(1709642096.7896);
  ASSERT_TRUE(c);
  // The returned month counts from 0, so 2 is March, and 0.7896 s rounds to 790 ms.
  EXPECT_EQ(*c, (base::TimeComponents{2024, 2, 5, 12, 34, 56, 790}));
  const auto before = base::utc_components_from_unix_time(-0.001);
  ASSERT_TRUE(before);
  // -0.001 lands on the last millisecond of 1969, where month 11 is December.
  EXPECT_EQ(*before, (base::TimeComponents{1969, 11, 31, 23, 59, 59, 999}));
  EXPECT_FALSE(base::utc_components_from_unix_time(std::nan("")));
  EXPECT_FALSE(base::utc_components_from_unix_time(1e300));
  const double hi = static_cast<double>(*base::days_from_civil(100000, 12, 31)) * 86400.0;
  EXPECT_TRUE(base::utc_components_from_unix_time(hi));
  // One day past 100000-12-31 gives no components, and neither does one millisecond before the
  // earliest day.
  EXPECT_FALSE(base::utc_components_from_unix_time(hi + 86400.0));
  const double lo = static_cast<double>(*base::days_from_civil(-100000, 1, 1)) * 86400.0;
  EXPECT_EQ(base::utc_components_from_unix_time(lo)->year, -100000);
  EXPECT_FALSE(base::utc_components_from_unix_time(lo - 0.001));
}

TEST(StripDatePrefix, OnlyAfterATenCharacterDate) {
  // The expectations drop only a ten-character leading date and the space after it. In "1.6.2024
  // 14:03" the eleventh character is no space, so that text stays whole.
  EXPECT_EQ(base::strip_date_prefix("2024-06-01 14:03:07"), "14:03:07");
  EXPECT_EQ(base::strip_date_prefix("14:03:07"), "14:03:07");
  EXPECT_EQ(base::strip_date_prefix("1.6.2024 14:03"), "1.6.2024 14:03");
  // Characters, not bytes, are counted.
  EXPECT_EQ(base::strip_date_prefix("2024\u00b706\u00b701 x"), "x");
}

}  // namespace
