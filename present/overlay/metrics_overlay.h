#pragma once
// The metrics overlay over media pictures and exported frames: one column per boat with a
// colour swatch and the boat's name, then a small label and a large value per metric.

#include <utility>
#include <vector>

#include "present/overlay/overlay_painter.h"
#include "present/overlay/overlay_row.h"

namespace present {

// Lengths of the overlay at scale 1, in points.
inline constexpr float kOverlayPadding = 6.0f;
inline constexpr float kOverlayColumnWidth = 128.0f;
inline constexpr float kOverlayColumnGap = 16.0f;
inline constexpr float kOverlayHeaderHeight = 26.0f;
inline constexpr float kOverlaySwatchSide = 12.0f;
inline constexpr float kOverlayNameSize = 18.0f;
inline constexpr float kOverlayLabelSize = 24.0f;
inline constexpr float kOverlayMinLabelSize = 12.0f;
inline constexpr float kOverlayValueSize = 40.0f;
inline constexpr float kOverlayShadowOffset = 1.0f;
inline constexpr float kOverlayLineFactor = 1.2f;
// Height of one metric: 4 + 1.2 x value size + shadow + 1.2 x label size.
inline constexpr float kOverlayCellPitch = 81.8f;

// Paints the rows with their top-left corner at (x, y), as many columns as `available_width`
// holds (at least one) and a "+N more" line for the rest, every length times `scale`. Gives
// the painted size; (0, 0) and nothing painted when no row has a cell.
std::pair<float, float> draw_metrics_overlay(OverlayPainter& painter, float x, float y, float available_width,
                                             float scale, const std::vector<OverlayRow>& rows);

}  // namespace present
