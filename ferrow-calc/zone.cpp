/*
 * Maps zone ids to entries of the date library's time-zone database and shifts UTC millisecond
 * times into a zone's local time. Each public function fetches the database through database(),
 * which turns a failure to load it into null, so callers get none instead of an exception. A zone
 * id is the index of a zone in the database's zone vector, found by pointer difference from what
 * locate_zone returns. The offset lookup works on whole seconds floored toward negative infinity,
 * while the returned time keeps the input's own milliseconds.
 */
#include "ferrow-calc/zone.h"

#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace ferrow {
namespace {

// get_tzdb throws when the database cannot be loaded; returning null lets every caller answer
// none.
const date::tzdb* database() {
  try {
    return &date::get_tzdb();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Truncation toward zero, clamped to the 64-bit range; NaN becomes 0.
std::int64_t truncate_ms(double t) {
  if (std::isnan(t)) return 0;
  // The bound is 2^63 as a double; checking before the cast keeps out-of-range values out of the
  // conversion, so 1e19 becomes the maximum.
  if (t >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (t <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(t);
}

// Floors instead of truncating: for -1500 / 1000, q is -1, the remainder -500 is nonzero and the
// signs differ, so the result is -2 and a pre-epoch instant falls in the earlier second.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

const date::time_zone* zone_for_id(ZoneId id) {
  if (id == NO_ZONE) return nullptr;
  const date::tzdb* db = database();
  if (!db || id >= db->zones.size()) return nullptr;
  return &db->zones[id];
}

std::optional<ZoneId> zone_id_for_name(std::string_view name) {
  const date::tzdb* db = database();
  if (!db) return std::nullopt;
  try {
    const date::time_zone* zone = date::locate_zone(name);
    // An index at or above NO_ZONE would clash with the value that means no zone, so such an index
    // yields none.
    const auto index = static_cast<std::size_t>(zone - db->zones.data());
    if (index >= db->zones.size() || index >= NO_ZONE) return std::nullopt;
    return static_cast<ZoneId>(index);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<double> local_time_ms(const date::time_zone& zone, double t_ms) {
  const std::int64_t ms = truncate_ms(t_ms);
  const std::int64_t seconds = floor_div(ms, 1000);
  const std::int64_t days = floor_div(seconds, 86400);
  // The date library's years run from -32767 to 32767; this range is well inside what a
  // 32-bit day number from year 0 could hold.
  constexpr std::int64_t first_day = date::sys_days(date::year::min() / 1 / 1).time_since_epoch().count();
  constexpr std::int64_t last_day = date::sys_days(date::year::max() / 12 / 31).time_since_epoch().count();
  if (days < first_day || days > last_day) return std::nullopt;
  try {
    const auto info = zone.get_info(date::sys_seconds(std::chrono::seconds(seconds)));
    // The offset is in seconds and is added to the unfloored input, so +7200 s adds 7,200,000 ms.
    return t_ms + static_cast<double>(info.offset.count()) * 1000.0;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace ferrow
