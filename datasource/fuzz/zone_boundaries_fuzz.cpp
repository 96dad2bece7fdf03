// Any bytes, read as a time-zone boundary file: reading either fails or gives boundaries whose
// lookups stay inside the file and name only zones of its own list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "datasource/zones/zone_boundaries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace datasource;
  auto boundaries = ZoneBoundaries::parse(ByteView(data, size));
  if (!boundaries) return 0;
  const auto& names = boundaries->zone_names();
  for (double lat = -90; lat <= 90; lat += 7.5) {
    for (double lon = -180; lon <= 180; lon += 7.5) {
      const auto zone = boundaries->zone_at(lat, lon);
      if (zone && std::find(names.begin(), names.end(), *zone) == names.end()) std::abort();
    }
  }
  return 0;
}
