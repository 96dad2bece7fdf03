/*
 * Geometry for one pane's border, header and body, hit-testing panes by point, and the ratio
 * limits of a dragged split divider.
 */
#include "present/panes/pane_frame.h"

#include <algorithm>

namespace present {

PaneFrame pane_frame(Rect pane) {
  PaneFrame frame;
  frame.inner = Rect{pane.x + 1.0f, pane.y + 1.0f, pane.width - 2.0f, pane.height - 2.0f};
  // A pane whose inner height is below kPaneHeaderHeight is all header, with a zero-height body.
  const float header_height = std::min(frame.inner.height, kPaneHeaderHeight);
  frame.header = Rect{frame.inner.x, frame.inner.y, frame.inner.width, header_height};
  frame.body = Rect{frame.inner.x, frame.inner.y + header_height, frame.inner.width,
                    frame.inner.height - header_height};
  return frame;
}

bool rect_contains(Rect rect, float x, float y) {
  return x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height;
}

std::optional<std::uint64_t> pane_at_point(const std::vector<PaneRect>& panes, float x, float y) {
  for (const PaneRect& pane : panes) {
    // Only the inner rectangle counts, so the 1-point border hits nothing. Where rectangles
    // overlap, the earlier entry wins.
    if (rect_contains(pane_frame(pane.rect).inner, x, y)) return pane.pane;
  }
  return std::nullopt;
}

RatioBounds divider_ratio_bounds(float extent) {
  // For extent 1000 this gives 0.08 and bounds [0.08, 0.92]. For extent 100, 0.8 is capped to
  // 0.45. For extent 10000, 0.008 is raised to 0.02.
  const float lo = std::min(0.45f, std::max(0.02f, 80.0f / extent));
  return RatioBounds{lo, 1.0f - lo};
}

std::optional<float> dragged_divider_ratio(float current, float movement, float extent) {
  // Written negated so that a NaN extent also gives none.
  if (!(extent > 0.0f)) return std::nullopt;
  const RatioBounds bounds = divider_ratio_bounds(extent);
  return std::clamp(current + movement / extent, bounds.lo, bounds.hi);
}

}  // namespace present
