/*
 * Converts between proleptic Gregorian dates and day counts from 1970-01-01 using 400-year eras of
 * 146097 days, counted from 0000-03-01. `days_from_civil` validates its input, while
 * `civil_from_days` does not.
 */
#include "base/time/civil.h"

namespace base {

bool is_leap_year(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint32_t days_in_month(int64_t year, uint32_t month) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      return is_leap_year(year) ? 29 : 28;
    default:
      return 0;
  }
}

bool is_valid_calendar_date(int64_t year, uint32_t month, uint32_t day) {
  if (year < kMinCalendarYear || year > kMaxCalendarYear) return false;
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= days_in_month(year, month);
}

std::optional<int64_t> days_from_civil(int64_t year, uint32_t month, uint32_t day) {
  if (!is_valid_calendar_date(year, month, day)) return std::nullopt;
  // Years start on 1 March so that the leap day is the last day of a year.
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;                                    // 0 to 399
  const int64_t mp = month > 2 ? month - 3 : month + 9;                 // March is 0
  // (153*mp+2)/5 gives the days before month mp of a March-based year: mp 1 (April) gives 31, and
  // mp 11 (February) gives 337.
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;                     // 0 to 365
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // 0 to 146096
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01. For 1970-01-01: y 1969, era 4,
  // yoe 369, mp 10, doy 306, doe 135080, and 4*146097+135080-719468 = 0.
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(int64_t days) {
  const int64_t z = days + 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;                                  // 0 to 146096
  // Takes out the leap days already passed in the era before dividing by 365, so the last day of a
  // leap year stays in that year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilDate out;
  out.day = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a March-based year, so they belong to the following civil year.
  out.year = yoe + era * 400 + (out.month <= 2 ? 1 : 0);
  return out;
}

}  // namespace base
