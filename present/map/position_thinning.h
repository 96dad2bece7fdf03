#pragma once
// Thinning a run of positions by their distance on the map at a scale, without projecting the
// ones it drops: a point is kept when it lies at least one point of the screen (at `scale`
// points per Mercator unit) from the last kept one; the first and last are always kept.
// Mercator is conformal: a short step of (dlat, dlon) degrees near latitude lat spans
// (dlon, dlat / cos lat) / 360 units, so measuring from the last kept point that way reads no
// logarithm per point.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "present/map/projection.h"

namespace present {

// Calls `keep(i)` for the kept indices of the `n` positions read through `at(i)` (with `lat`
// and `lon` in degrees), in ascending order.
template <class At, class Keep>
void thin_by_position(std::size_t n, double scale, At&& at, Keep&& keep) {
  if (n == 0) return;
  // In degrees of longitude, the Mercator measure of one point at this scale.
  const double min_squared = 360.0 * 360.0 / (scale * scale);
  auto clamped_lat = [&](std::size_t i) { return std::clamp(at(i).lat, -MERCATOR_MAX_LAT, MERCATOR_MAX_LAT); };
  double last_lat = 0, last_lon = 0, stretch = 1;
  auto take = [&](std::size_t i) {
    keep(i);
    last_lat = clamped_lat(i);
    last_lon = at(i).lon;
    stretch = 1 / std::cos(last_lat * std::numbers::pi / 180);
  };
  take(0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double dx = at(i).lon - last_lon, dy = (clamped_lat(i) - last_lat) * stretch;
    if (dx * dx + dy * dy < min_squared) continue;
    take(i);
  }
  if (n > 1) keep(n - 1);
}

}  // namespace present
