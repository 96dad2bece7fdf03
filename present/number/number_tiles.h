#pragma once
// The sizes and texts of a number pane's tiles: one tile per metric, one large value per boat.

#include <cstddef>
#include <string>
#include <vector>

#include "present/layout/geometry.h"
#include "present/metric.h"
#include "present/overlay/overlay_row.h"

namespace present {

struct NumberTileLayout {
  float caption_size = 9.0f;  // the caption's starting size, before fitting
  float value_size = 11.0f;
  float pitch = 12.32f;         // from one value line to the next
  float first_centre_y = 0.0f;  // the first value line's middle

  bool operator==(const NumberTileLayout&) const = default;
};

// Values shrink with more boats and narrower tiles, never below 11 nor above 96 points; with
// no boats the formula counts one.
NumberTileLayout number_tile_layout(Rect tile, std::size_t boats);

// The row's text for tile `index` when its cell there carries the metric's label, else "—".
std::string number_value_text(const OverlayRow& row, std::size_t index, const std::string& label);

// An independent copy of a metric list.
std::vector<Metric> clone_metric_list(const std::vector<Metric>& metrics);

}  // namespace present
