/*
 * Answers position-to-zone lookups from the boundary file compiled into the program: the file is
 * parsed once into a process-wide result, and each lookup drops names that the installed time-zone
 * database does not know.
 */
#include "datasource/zones/position_zone.h"

#include "base/log.h"
#include "base/time/zones.h"
#include "datasource/zones/embedded_zone_boundaries.h"

namespace datasource {

const base::Result<ZoneBoundaries>& builtin_zone_boundaries() {
  // Runs only on the first call; a parse failure is logged there and cached, so later calls get
  // the same error without logging again.
  static const base::Result<ZoneBoundaries> boundaries = [] {
    auto parsed = ZoneBoundaries::parse(embedded_zone_boundaries());
    if (!parsed) base::log("tavio", "built-in time-zone boundaries: {}", parsed.error());
    return parsed;
  }();
  return boundaries;
}

std::optional<std::string> known_zone_at(const ZoneBoundaries& boundaries, double latitude, double longitude) {
  const auto zone = boundaries.zone_at(latitude, longitude);
  if (!zone || zone->empty() || !base::is_known_time_zone(*zone)) return std::nullopt;
  return std::string(*zone);
}

std::optional<std::string> time_zone_at_position(double latitude, double longitude) {
  const auto& boundaries = builtin_zone_boundaries();
  if (!boundaries) return std::nullopt;
  return known_zone_at(*boundaries, latitude, longitude);
}

}  // namespace datasource
