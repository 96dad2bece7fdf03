#pragma once
// Proleptic Gregorian calendar arithmetic on plain integers. The date library's year is
// 16-bit; these work over the whole range the program accepts (-100000 to 100000).

#include <cstdint>
#include <optional>

namespace base {

inline constexpr int64_t kMinCalendarYear = -100000;
inline constexpr int64_t kMaxCalendarYear = 100000;

struct CivilDate {
  int64_t year = 1970;
  uint32_t month = 1;  // 1 to 12
  uint32_t day = 1;    // 1 to 31
};

bool is_leap_year(int64_t year);

// Days of a month (1 to 12) of a year; 0 for a month outside 1 to 12.
uint32_t days_in_month(int64_t year, uint32_t month);

// Year within -100000..100000, month 1..12, day within that month.
bool is_valid_calendar_date(int64_t year, uint32_t month, uint32_t day);

// Whole days since 1970-01-01 of a valid date; none for an invalid one.
std::optional<int64_t> days_from_civil(int64_t year, uint32_t month, uint32_t day);

// The civil date of a day count since 1970-01-01 (eras of 146097 days from 0000-03-01).
// Defined for any count whose year fits in 64 bits; no range check.
CivilDate civil_from_days(int64_t days);

// Division and remainder rounded toward minus infinity (remainder never negative).
inline int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline int64_t floor_mod(int64_t a, int64_t b) {
  const int64_t r = a % b;
  return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

}  // namespace base
