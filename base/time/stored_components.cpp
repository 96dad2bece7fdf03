/*
 * Converts stored components, with their month counted from 0, to Unix time: the given zone is
 * tried first, and reading the components as UTC is the fallback.
 */
#include "base/time/stored_components.h"

#include "base/time/civil.h"
#include "base/time/utc.h"
#include "base/time/zones.h"

namespace base {

bool stored_date_is_valid(const TimeComponents& c) {
  // The month bound is checked first, so the 1-based month passed on always lies between 1 and 12.
  return c.month <= 11 && is_valid_calendar_date(c.year, c.month + 1, c.date);
}

std::optional<double> unix_time_from_stored_components(const TimeComponents& c,
                                                       std::optional<std::string_view> zone) {
  if (!stored_date_is_valid(c)) return std::nullopt;
  if (zone) {
    if (auto t = unix_time_from_local_components(c.year, c.month + 1, c.date, c.hour, c.minute,
                                                 c.second, c.millisecond, *zone)) {
      return t;
    }
  }
  // Also reached when the zone reading fails, so the same wall time is then read as UTC.
  return unix_time_from_utc_components(c.year, c.month + 1, c.date, c.hour, c.minute, c.second,
                                       c.millisecond);
}

}  // namespace base
