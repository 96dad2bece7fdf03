/*
 * Converts a moment to the packed date and time of zip headers by way of whole milliseconds: a
 * floor division gives the day number, which becomes a civil date.
 */
#include "datasource/zip/dos_date_time.h"

#include "base/time/civil.h"
#include "base/time/utc.h"

namespace datasource {

DosDateTime dos_date_time(double moment) {
  constexpr std::int64_t kMillisPerDay = 86'400'000;
  const std::int64_t ms = base::unix_millis_saturating(moment);
  const base::CivilDate date = base::civil_from_days(base::floor_div(ms, kMillisPerDay));
  // Month 1 and day 1 of 1980 pack as 1 * 32 + 1, with the time at zero.
  if (date.year < 1980) return {0, 0x0021};
  // The remainder taken this way cannot overflow at the ends of the 64-bit range.
  std::int64_t ms_of_day = ms % kMillisPerDay;
  if (ms_of_day < 0) ms_of_day += kMillisPerDay;
  const auto second_of_day = static_cast<std::uint64_t>(ms_of_day / 1000);
  const std::uint64_t hour = second_of_day / 3600;
  const std::uint64_t minute = second_of_day / 60 % 60;
  const std::uint64_t second = second_of_day % 60;
  const auto years = static_cast<std::uint64_t>(date.year - 1980);
  DosDateTime out;
  // Seconds are stored halved, so 14:03:07 gives 14 * 2048 + 3 * 32 + 3 = 28771.
  out.time = static_cast<std::uint16_t>(hour * 2048 + minute * 32 + second / 2);
  // 2024-06-01 gives 44 * 512 + 6 * 32 + 1 = 22721.
  out.date = static_cast<std::uint16_t>(years * 512 + date.month * 32 + date.day);
  return out;
}

}  // namespace datasource
