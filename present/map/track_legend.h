#pragma once
// The legend of a map pane's coloured tracks, in the pane's bottom-right corner: one colour bar
// per coloured boat (or one), its tick values, the words at its ends or the metric's name, the
// reference wind direction, and the width scale when the width follows a metric.

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "present/map/ribbon.h"
#include "present/map/projection.h"
#include "present/map/track_colouring.h"
#include "present/overlay/overlay_painter.h"

namespace present {

// The overlay's painter with filled convex polygons.
class LegendPainter : public OverlayPainter {
 public:
  virtual void fill_convex(std::span<const ScreenPoint> points, PaintColour colour) = 0;
};

inline constexpr float kLegendWidth = 154.0f;

// The words at the left and right ends of the wind-shift bar; `leg_kind` 0 upwind, 1 downwind,
// 2 reach, 255 no leg.
std::pair<std::string, std::string> legend_end_words(MapColorMode mode, std::uint8_t leg_kind);

// A tick value: "0" for zero, else a sign and no decimals.
std::string shift_tick_text(double value);

// Draws nothing when the colouring holds no boat. `body` is the pane's body rectangle.
void draw_track_colour_legend(LegendPainter& painter, const MapRect& body, const TrackColouring& colouring,
                              std::uint8_t leg_kind);

}  // namespace present
