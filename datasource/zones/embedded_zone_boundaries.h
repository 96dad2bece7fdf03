#pragma once
// The time-zone boundary file built into the program (datasource/zones/zone_boundaries.bin,
// made by tools/zone-boundaries).

#include <cstdint>

#include "datasource/media/bytes.h"

namespace datasource {

ByteView embedded_zone_boundaries();

}  // namespace datasource
