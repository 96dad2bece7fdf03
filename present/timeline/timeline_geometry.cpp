/*
 * Lays out a timeline strip top-down from fixed point sizes and maps times to x across the track
 * area and back. timeline_geometry fills the geometry once, and the mapping functions only read it
 * together with a TimelineView.
 */
#include "present/timeline/timeline_geometry.h"

#include <algorithm>

#include "present/clamp.h"

namespace present {
namespace {

constexpr float kFullTracksHeight = 150;
constexpr float kCollapsedTracksHeight = 15;
constexpr float kMaxTrackHeight = 15;
constexpr float kMinTrackHeight = 9;
constexpr float kMinDataHeight = 12;
constexpr float kMaxHeaderWidth = 104;
constexpr float kTickLabelEdge = 16;
constexpr float kClockMargin = 3;

}  // namespace

float TimelineGeometry::clamp_to_track(float x) const { return clamp_between(x, track_left, right); }

TimelineGeometry timeline_geometry(float left, float top, float width, std::size_t tracks, bool collapsed) {
  TimelineGeometry g;
  g.left = left;
  g.top = top;
  g.right = left + width;
  g.tracks = tracks;
  g.collapsed = collapsed;
  // Zero tracks are sized as one row so no height divides by zero. The layout below still
  // multiplies by the real count, so with no tracks the Data row follows the axis strip directly.
  const std::size_t rows = std::max<std::size_t>(tracks, 1);
  if (collapsed) {
    // Collapsed, all tracks share 15 pt: three tracks get 5 pt each.
    g.track_height = kCollapsedTracksHeight / static_cast<float>(rows);
    g.data_height = kCollapsedTracksHeight;
    g.label_size = 9.3f;
  } else {
    g.track_height = clamp_track_height(kFullTracksHeight, rows, kMaxTrackHeight, kMinTrackHeight);
    // The Data row never drops below 12 pt, even when the tracks are squeezed to 9 pt.
    g.data_height = std::max(g.track_height, kMinDataHeight);
    g.label_size = 0.62f * g.track_height;
  }
  // Expanded tracks of 15 pt give 0.62 × 15 = 9.3, the same as collapsed. Thin tracks still get
  // text of at least 8 pt.
  g.label_size = clamp_between(g.label_size, 8.0f, 11.0f);
  g.header_width = std::min(0.4f * width, kMaxHeaderWidth);
  g.track_left = left + g.header_width;
  g.track_width = std::max(g.right - g.track_left, 1.0f);
  g.tracks_top = top + kAxisStripHeight;
  g.data_top = g.tracks_top + static_cast<float>(tracks) * g.track_height + kRowGap;
  g.data_bottom = g.data_top + g.data_height;
  g.bottom = g.data_bottom + kRowGap + kBottomStripHeight;
  return g;
}

double view_span(const TimelineView& view) { return std::max(view.end - view.start, 1e-9); }

float x_of_time(const TimelineGeometry& g, const TimelineView& view, double t) {
  // The clamp keeps far-off times just outside the area. On a 200 pt track, any time before the
  // view lands at most 10 pt left of track_left.
  const double f = clamp_between((t - view.start) / view_span(view), -0.05, 1.05);
  return g.track_left + static_cast<float>(f) * g.track_width;
}

double time_at_x(const TimelineGeometry& g, const TimelineView& view, float x) {
  // The pointer is clamped to the area first, so the time stays within start to start plus the
  // span.
  const double f = clamp_between(static_cast<double>(x - g.track_left) / g.track_width, 0.0, 1.0);
  return view.start + f * view_span(view);
}

float tick_label_left(const TimelineGeometry& g, float x, float label_width) {
  if (x < g.track_left + kTickLabelEdge) return x;
  if (x > g.right - kTickLabelEdge) return x - label_width;
  return x - label_width / 2;
}

float playhead_clock_left(const TimelineGeometry& g, float x, float text_width) {
  // With crossing bounds the lower one wins: the text starts 3 pt into the track area.
  const float centre = clamp_between(x, g.track_left + text_width / 2 + kClockMargin,
                                     g.right - text_width / 2 - kClockMargin);
  return centre - text_width / 2;
}

}  // namespace present
