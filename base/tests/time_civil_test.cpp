/*
 * Tests the Gregorian calendar helpers for years -100000 to 100000: the validity of dates, day
 * counts from 1970-01-01, and the way back from a day count to year, month and day.
 */
#include "base/time/civil.h"

#include <gtest/gtest.h>

namespace {

using base::civil_from_days;
using base::days_from_civil;
using base::is_valid_calendar_date;

TEST(CivilCalendar, ValidDates) {
  struct Case {
    int64_t y;
    uint32_t m, d;
    bool valid;
  };
  // The leap rule holds before year 1 too: years 0 and -4 have a February 29, while 1900 and -100
  // do not. Years past ±100000 are refused even on their first or last day.
  const Case cases[] = {
      {2000, 2, 29, true},    {2024, 2, 29, true},   {1900, 2, 29, false},
      {2023, 2, 29, false},   {2024, 0, 1, false},   {2024, 13, 1, false},
      {2024, 1, 0, false},    {2024, 1, 31, true},   {2024, 4, 31, false},
      {100000, 12, 31, true}, {100001, 1, 1, false}, {-100000, 1, 1, true},
      {-100001, 12, 31, false}, {0, 2, 29, true},    {-4, 2, 29, true},
      {-100, 2, 29, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_calendar_date(c.y, c.m, c.d), c.valid) << c.y << "-" << c.m << "-" << c.d;
    // days_from_civil gives no value for exactly the dates the validity check refuses.
    EXPECT_EQ(days_from_civil(c.y, c.m, c.d).has_value(), c.valid);
  }
}

TEST(CivilCalendar, DayCountsAndTheirInverse) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(2024, 3, 5), 19787);
  EXPECT_EQ(days_from_civil(0, 3, 1), -719468);
  // Every day over several eras, both signs, round-trips and stays consecutive.
  int64_t previous = *days_from_civil(-801, 1, 1) - 1;
  // The years run from -801 to 799 in steps of 200, which makes nine years of every day, with both
  // signs and leap and century years among them.
  for (int64_t y = -801; y <= 801; y += 200) {
    for (uint32_t m = 1; m <= 12; ++m) {
      for (uint32_t d = 1; d <= base::days_in_month(y, m); ++d) {
        const int64_t days = *days_from_civil(y, m, d);
        const auto back = civil_from_days(days);
        ASSERT_EQ(back.year, y);
        ASSERT_EQ(back.month, m);
        ASSERT_EQ(back.day, d);
        // The years are not adjacent, so on each January 1 the expected count restarts from that
        // day instead of running on from the last year tested.
        if (m == 1 && d == 1) previous = days - 1;
        ASSERT_EQ(days, previous + 1);
        previous = days;
      }
    }
  }
  const auto far = civil_from_days(*days_from_civil(-100000, 1, 1));
  EXPECT_EQ(far.year, -100000);
  EXPECT_EQ(civil_from_days(*days_from_civil(100000, 12, 31)).day, 31u);
}

}  // namespace
