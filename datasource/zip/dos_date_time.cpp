#include "datasource/zip/dos_date_time.h"

#include <cmath>

namespace datasource {

namespace {

// Seconds to whole milliseconds, rounded half away from zero and saturating; NaN gives 0.
std::int64_t to_millis(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double ms = std::round(seconds * 1000.0);
  if (ms >= 9.2233720368547758e18) return INT64_MAX;
  if (ms <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<std::int64_t>(ms);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct Civil {
  std::int64_t year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// The proleptic Gregorian date of a count of days since 1970-01-01, counted in 400-year eras.
Civil civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;                                   // [0, 146096]
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);             // [0, 365]
  const std::int64_t mp = (5 * doy + 2) / 153;                                  // [0, 11], from March
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

DosDateTime dos_date_time(double moment) {
  const std::int64_t ms = to_millis(moment);
  const std::int64_t ms_per_day = 86'400'000;
  const std::int64_t days = floor_div(ms, ms_per_day);
  std::int64_t ms_of_day = ms % ms_per_day;
  if (ms_of_day < 0) ms_of_day += ms_per_day;
  const std::int64_t in_day = ms_of_day / 1000;
  const Civil date = civil_from_days(days);
  if (date.year < 1980) return {0, 0x0021};
  const auto hour = static_cast<std::uint64_t>(in_day / 3600);
  const auto minute = static_cast<std::uint64_t>(in_day / 60 % 60);
  const auto second = static_cast<std::uint64_t>(in_day % 60);
  const auto years = static_cast<std::uint64_t>(date.year - 1980);
  DosDateTime out;
  out.time = static_cast<std::uint16_t>(hour * 2048 + minute * 32 + second / 2);
  out.date = static_cast<std::uint16_t>(years * 512 + static_cast<std::uint64_t>(date.month) * 32 +
                                        static_cast<std::uint64_t>(date.day));
  return out;
}

}  // namespace datasource
