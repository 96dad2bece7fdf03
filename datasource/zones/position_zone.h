#pragma once
// The IANA time zone at a position, from the boundary data built into the program. The data
// covers land and territorial waters; the open sea beyond has no zone.

#include <optional>
#include <string>

#include "base/result.h"
#include "datasource/zones/zone_boundaries.h"

namespace datasource {

// The built-in boundaries, read once per process on first use (thread-safe); an error when the
// built-in file is damaged.
const base::Result<ZoneBoundaries>& builtin_zone_boundaries();

// The zone at a latitude and longitude in degrees: nothing outside ±90 / ±180, in the open sea,
// or when the data names a zone that the installed time-zone database does not know.
std::optional<std::string> time_zone_at_position(double latitude, double longitude);

// The same lookup over other boundaries.
std::optional<std::string> known_zone_at(const ZoneBoundaries& boundaries, double latitude, double longitude);

}  // namespace datasource
