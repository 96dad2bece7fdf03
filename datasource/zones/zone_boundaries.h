#pragma once
// Time-zone boundaries as a quadtree over the globe, read from the compact file that
// tools/zone-boundaries makes: every cell is split at the mean of its bounds into NE, NW, SW
// and SE quadrants; a leaf is open sea, one zone, or the zones' polygons clipped to the cell
// with vertices in 16-bit cell units. The whole file is checked when it is read, so a lookup
// never leaves it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "datasource/media/bytes.h"

namespace datasource {

class ZoneBoundaries {
 public:
  // `bytes` must outlive the result: the polygons are read in place. Errors name what is
  // wrong with the file ("truncated zone names", ...).
  static base::Result<ZoneBoundaries> parse(ByteView bytes);

  // The zone at a position in degrees, or nothing in the open sea and for positions outside
  // ±90 latitude / ±180 longitude (or not numbers).
  std::optional<std::string_view> zone_at(double latitude, double longitude) const;

  const std::vector<std::string>& zone_names() const { return zone_names_; }
  // Heap bytes this object holds (the polygons it reads in place are not counted).
  std::size_t heap_bytes() const;

 private:
  std::optional<std::string_view> polygon_zone(std::uint32_t offset, double x, double y) const;

  std::vector<std::string> zone_names_;
  std::vector<std::uint32_t> nodes_;
  ByteView leaves_;
};

}  // namespace datasource
