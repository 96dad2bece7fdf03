#pragma once
// The rectangles one pane is drawn in, which pane a press lands on, and how far a dragged
// divider may move. Everything here is in GUI points and needs no window.

#include <cstdint>
#include <optional>
#include <vector>

#include "present/layout/geometry.h"

namespace present {

// The tallest a pane's header strip gets.
inline constexpr float kPaneHeaderHeight = 22.0f;

struct PaneFrame {
  Rect inner;   // the pane's rectangle shrunk by 1 on every side
  Rect header;  // the top of `inner`, at most kPaneHeaderHeight tall
  Rect body;    // the rest of `inner` below the header
};

PaneFrame pane_frame(Rect pane);

// Whether the point lies in the rectangle, edges included.
bool rect_contains(Rect rect, float x, float y);

// The first pane whose inner rectangle holds the point, edges included.
std::optional<std::uint64_t> pane_at_point(const std::vector<PaneRect>& panes, float x, float y);

// How far a divider's ratio may go over a split of this extent: each side keeps at least 80
// points or 2 % of the extent, and no side takes more than 45 % of it away from the other.
struct RatioBounds {
  float lo = 0.0f;
  float hi = 1.0f;
};
RatioBounds divider_ratio_bounds(float extent);

// The ratio after the pointer moved `movement` points along the split's axis; none when the
// split has no extent to move over.
std::optional<float> dragged_divider_ratio(float current, float movement, float extent);

}  // namespace present
