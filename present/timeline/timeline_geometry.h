#pragma once
// Where everything of a window's timeline strip sits, in GUI points (y grows downward): the
// header column on the left, the track area to its right with the axis strip, one track per
// media group, the "Data" row and the bottom strip of ticks; and the mapping between times and
// positions across the track area.

#include <cstddef>

#include "present/timeline/timeline_view.h"

namespace present {

struct TimelineGeometry {
  // The strip's rectangle.
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  float header_width = 0;
  float track_left = 0;   // the track area runs from here to `right`
  float track_width = 1;  // at least 1
  std::size_t tracks = 0;
  bool collapsed = false;
  float track_height = 0;
  float data_height = 0;
  float tracks_top = 0;
  float data_top = 0;
  float data_bottom = 0;
  float label_size = 0;  // the header rows' text size

  float height() const { return bottom - top; }
  // Top and bottom of track i.
  float track_top(std::size_t i) const { return tracks_top + static_cast<float>(i) * track_height; }
  float clamp_to_track(float x) const;
};

inline constexpr float kAxisStripHeight = 20;
inline constexpr float kBottomStripHeight = 15;
inline constexpr float kRowGap = 3;

// The strip at (left, top), `width` wide, for `tracks` media groups.
TimelineGeometry timeline_geometry(float left, float top, float width, std::size_t tracks, bool collapsed);

// The view's length, never zero.
double view_span(const TimelineView& view);

// The x of a time: up to 5 % of the width beyond either edge of the track area.
float x_of_time(const TimelineGeometry& geometry, const TimelineView& view, double t);
// The time under a pointer x, inside the view.
double time_at_x(const TimelineGeometry& geometry, const TimelineView& view, float x);

// Left edge of a tick's label: at the tick near the track area's left edge, ending at it near
// the strip's right edge, else centred on it.
float tick_label_left(const TimelineGeometry& geometry, float x, float label_width);
// Left edge of the playhead's clock text, centred on the playhead as far as the track area
// allows; a track area narrower than the text puts it 3 pt in from the area's left edge.
float playhead_clock_left(const TimelineGeometry& geometry, float x, float text_width);

}  // namespace present
