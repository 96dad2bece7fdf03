/*
 * Table tests of the text shown for a metric value: missing and non-finite values, thousands
 * grouping, angles wrapped into their ranges, durations in minutes and seconds, times of day from
 * milliseconds, percentages and distances in boat lengths. A few cases test the plain number
 * formatter and the decimals chosen for axis labels. In format_metric_value the channel name,
 * matched without regard to case, picks the style.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/metric_format.h"

namespace present {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Missing, NaN and infinite values, and a TimeUTC of exactly 0, all show an em dash. Angles round
// first, so 359.96 becomes 360.0 and then 0.0. TWA maps both 180 and -180 to -180.0, which gives
// the range [-180, 180). Stripe twist maps 190 to 10 and -10 to 170. Durations never roll over
// into hours, so 3725 s reads 62:05.0. A negative time of day wraps into the day before.
TEST(FormatMetricValue, Table) {
  struct Case {
    const char* name;
    int decimals;
    std::optional<double> value;
    const char* want;
  };
  const Case cases[] = {
      {"BoatSpeed", 1, std::nullopt, "\u2014"},
      {"BoatSpeed", 1, NaN, "\u2014"},
      {"BoatSpeed", 1, -Inf, "\u2014"},
      {"TimeUTC", 1, 0.0, "\u2014"},
      {"BoatSpeed", 2, 1234.567, "1,234.57"},
      // Angles round, then wrap.
      {"Heading", 1, 359.96, "0.0"},
      {"Heading", 1, -10.0, "350.0"},
      {"heading", 0, 720.4, "0"},
      {"TWA", 1, 190.0, "-170.0"},
      {"TWA", 1, 180.0, "-180.0"},
      {"TWA", 1, -180.0, "-180.0"},
      {"Heading", 1, -0.01, "0.0"},  // no negative zero
      {"StripeAft_Twist", 1, 190.0, "10.0"},
      {"StripeAft_Twist", 1, -10.0, "170.0"},
      // Durations.
      {"TimeToGun", 1, 75.24, "01:15.2"},
      {"TimeToGun", 1, -75.26, "-01:15.3"},
      {"TimeToGun", 1, 59.96, "01:00.0"},
      {"TimeToGun", 1, 3725.0, "62:05.0"},
      {"TimeToGun", 1, -0.04, "00:00.0"},
      // Times of day from milliseconds.
      {"TimeUTC", 1, (12 * 3600 + 34 * 60 + 56.789) * 1000, "12:34:56.8"},
      {"TimeLocal", 1, -1000.0, "23:59:59.0"},
      {"TimeUTC", 1, 1e300, "01:33:00.7"},  // the largest tenth count, reduced to a day
      // Percentages.
      {"ConfidenceRelative", 0, 0.853, "85%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_metric_value(c.name, static_cast<std::uint8_t>(c.decimals), c.value, false, 0), c.want);
  }
}

// The distance is divided by the boat length only when the flag is set and the length is positive
// and finite: 25 / 10 = 2.5 BL. Any other length falls back to the plain number. "belowlinecalc"
// also counts as a distance.
TEST(FormatMetricValue, BoatLengths) {
  EXPECT_EQ(format_metric_value("DistanceToLine", 1, 25.0, true, 10), "2.5 BL");
  EXPECT_EQ(format_metric_value("belowlinecalc", 1, 25.0, true, 10), "2.5 BL");
  for (double length : {0.0, NaN, -3.0, Inf}) {
    EXPECT_EQ(format_metric_value("DistanceToLine", 1, 25.0, true, length), "25.0") << length;
  }
  EXPECT_EQ(format_metric_value("DistanceToLine", 1, 25.0, false, 10), "25.0");
  EXPECT_EQ(format_metric_value("BoatSpeed", 1, 25.0, true, 10), "25.0");  // not a distance
}

// Rounding carries into the grouping, so 999.96 becomes 1,000.0. Unlike format_metric_value, this
// keeps the minus sign on a value that rounds to zero ("-0.0").
TEST(FormatNumber, GroupsThousands) {
  const std::tuple<double, int, const char*> cases[] = {
      {1234567.891, 2, "1,234,567.89"}, {999.96, 1, "1,000.0"}, {-1234.5, 1, "-1,234.5"},
      {1000, 0, "1,000"},               {-0.04, 1, "-0.0"},     {12, 0, "12"},
      {123456, 0, "123,456"},           {0.5, 3, "0.500"},      {-999999, 0, "-999,999"},
  };
  for (auto [v, d, want] : cases) EXPECT_EQ(format_number(v, d), want) << v;
}

TEST(NiceAxisStep, DecimalsOfTheSmallestGap) {
  EXPECT_EQ(nice_axis_step({1.0f, 1.1f, 1.3f}), 1);
  EXPECT_EQ(nice_axis_step({0.0f, 0.05f, 0.1f}), 2);
  EXPECT_EQ(nice_axis_step({5.0f}), 0);
  EXPECT_EQ(nice_axis_step({5.0f, 5.0f, NAN}), 0);
  EXPECT_EQ(nice_axis_step({}), 0);
  EXPECT_EQ(nice_axis_step({1.0f, 1.00001f}), 4);
  EXPECT_EQ(nice_axis_step({0.0f, 100.0f, INFINITY}), 0);
}

// Wind speeds (TWS, aws in any case) keep the decimals given. BoatSpeed turns 1 into 2, but 255
// stays 255 instead of wrapping past the top of a byte.
TEST(LabelDecimals, WindSpeedsKeepTheirDecimals) {
  EXPECT_EQ(label_decimals_for("TWS", 1), 1);
  EXPECT_EQ(label_decimals_for("aws", 0), 0);
  EXPECT_EQ(label_decimals_for("BoatSpeed", 1), 2);
  EXPECT_EQ(label_decimals_for("BoatSpeed", 255), 255);
}

}  // namespace
}  // namespace present
