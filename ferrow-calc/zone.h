#pragma once
// Zone ids: a zone id is the position of a zone in the date library's time-zone database (its
// zones sorted by name), so it fits 16 bits; NO_ZONE stands for none.

#include "ferrow-calc/calc_types.h"

#include <optional>
#include <string_view>

namespace date {
class time_zone;
}

namespace ferrow {

// The zone of an id; none for NO_ZONE, an id beyond the database or a database that cannot be read.
const date::time_zone* zone_for_id(ZoneId id);
// The id of a zone by its database name (links such as "Europe/Kiev" resolve to their target).
std::optional<ZoneId> zone_id_for_name(std::string_view name);

// t_ms shifted by the zone's offset from UTC at that instant; none when the instant's day lies
// beyond the years the date library can represent.
std::optional<double> local_time_ms(const date::time_zone& zone, double t_ms);

}  // namespace ferrow
