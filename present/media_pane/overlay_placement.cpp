/*
 * Chooses which metric list the overlay shows from the race at the playhead, sizes the overlay
 * from the body height and the number of metric texts per row, and keeps its corner inside the
 * body. Placing a remembered overlay reuses the drag clamp with zero movement, so both follow one
 * rule.
 */
#include "present/media_pane/overlay_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "present/map/track_queries.h"
#include "present/overlay/overlay_scale.h"

namespace present {
namespace {

// Whole points toward zero: negatives and NaN give 0, huge values saturate.
std::uint32_t whole_points(float v) {
  // The negated test lets NaN, which fails every comparison, return 0 as well.
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// A negative room (an overlay larger than the body) pins the corner at 0: a 300-wide overlay in a
// 200-wide body sits at x 0.
float clamp_corner(float v, float room) {
  // A NaN corner comes back to the body's edge.
  return std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, std::max(room, 0.0f));
}

}  // namespace

bool after_gun_at(const MapData& races, double t) {
  const MapCourse* race = race_at(races, t);
  // The negated comparison counts the gun instant itself as after the gun, as it does any time
  // outside every race.
  return race == nullptr || !(t < race->gun());
}

const std::vector<Metric>& overlay_metrics_at(const MetricSet& metrics, const MapData& races, double t) {
  return after_gun_at(races, t) ? metrics.after_gun : metrics.before_gun;
}

std::uint64_t overlay_lines(const std::vector<OverlayRow>& rows) {
  std::uint64_t lines = 0;
  // An empty row list gives 0 lines.
  for (const OverlayRow& row : rows) lines = std::max<std::uint64_t>(lines, row.cells.size());
  return lines;
}

float overlay_scale_in_body(const OverlayScale& setting, float body_height, float y, std::uint64_t lines) {
  // The second height is the room left below the overlay's top, never negative.
  return overlay_scale_for_frame(setting, whole_points(body_height), whole_points(std::max(body_height - y, 0.0f)),
                                 lines);
}

OverlayPlace dragged_overlay_place(const OverlayPlace& place, float dx, float dy, float body_width, float body_height,
                                   float width, float height) {
  OverlayPlace moved = place;
  // Each axis is clamped separately against the room left after the overlay's size: x 190 dragged
  // by 30 in a 300-wide body with a 100-wide overlay ends at 200.
  moved.x = clamp_corner(place.x + dx, body_width - width);
  moved.y = clamp_corner(place.y + dy, body_height - height);
  return moved;
}

OverlayPlace overlay_place_in_body(const OverlayPlace& place, float body_width, float body_height) {
  return dragged_overlay_place(place, 0.0f, 0.0f, body_width, body_height, place.width, place.height);
}

}  // namespace present
