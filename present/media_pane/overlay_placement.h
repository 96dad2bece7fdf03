#pragma once
// Where and how large a media pane draws its metrics overlay, which metrics it shows at the
// playhead, and where a drag moves it.

#include <cstdint>
#include <vector>

#include "present/app_settings.h"
#include "present/map/map_data.h"
#include "present/metric.h"
#include "present/overlay/overlay_row.h"

namespace present {

// An overlay's top-left corner relative to the pane body's, in points, with the size it was
// last drawn at (0 until then).
struct OverlayPlace {
  float x = 10.0f;
  float y = 10.0f;
  float width = 0.0f;
  float height = 0.0f;

  bool operator==(const OverlayPlace&) const = default;
};

// Whether the after-gun metrics are the ones shown at t: from a race's gun on, and outside
// every race.
bool after_gun_at(const MapData& races, double t);
// The before-gun metrics while a race's pre-start holds t, else the after-gun ones.
const std::vector<Metric>& overlay_metrics_at(const MetricSet& metrics, const MapData& races, double t);

// The largest number of metric texts in a row.
std::uint64_t overlay_lines(const std::vector<OverlayRow>& rows);

// The overlay's scale for a body `body_height` points high with the overlay's top at `y`.
float overlay_scale_in_body(const OverlayScale& setting, float body_height, float y, std::uint64_t lines);

// The corner after a drag by (dx, dy): never left of or above the body's corner, nor so far
// right or down that an overlay of `width` × `height` passes the body's edge.
OverlayPlace dragged_overlay_place(const OverlayPlace& place, float dx, float dy, float body_width, float body_height,
                                   float width, float height);

// A remembered place kept inside a body that may have shrunk since, by the drag's rule with the
// overlay's last size, so the overlay stays visible and its drag area over its own pane.
OverlayPlace overlay_place_in_body(const OverlayPlace& place, float body_width, float body_height);

}  // namespace present
