#pragma once
// The arithmetic of a window's timeline view: zooming, panning, following the playhead,
// widening to newly placed media, axis ticks, track heights and the visibility cycle. Nothing
// here keeps state; every operation that moves a view keeps it inside the bounds it is given.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "present/media/coverage_band.h"

namespace present {

struct TimelineView {
  double start = 0;
  double end = 0;

  bool operator==(const TimelineView&) const = default;
};

// Shifts a view inside [lo, hi] keeping its length, or makes it the bounds when it is longer.
void fit_view(TimelineView& view, double lo, double hi);

// Scales the view by `factor` around `anchor`, which keeps its place on screen. Views are at
// least 1 s long.
void zoom_view_about(TimelineView& view, double anchor, double factor, double lo, double hi);
void pan_view(TimelineView& view, double delta, double lo, double hi);
// The view that brings a playhead outside the view back in, 10 % from the left edge; none
// while held, paused or when the playhead is visible.
std::optional<TimelineView> follow_playhead_view(double start, double end, bool hold, bool playing, double playhead,
                                                 double lo, double hi);
// Widens the view to take in a range (ends that are not known times are ignored), padded.
void widen_view_to_include(TimelineView& view, double range_start, double range_end, double lo, double hi);

inline constexpr std::size_t kMaxTimeAxisTicks = 513;

struct TimeAxisTicks {
  double step = 0;  // seconds
  std::vector<double> ticks;
};
// Ticks on whole multiples of a step from 1 min to 6 h, at most `max_ticks` over the view
// (never more than kMaxTimeAxisTicks).
TimeAxisTicks time_axis_ticks(double start, double end, std::size_t max_ticks);

float clamp_track_height(float total, std::size_t count, float maximum, float minimum);

enum class TimelineVisibility { Hidden, Collapsed, Full };
TimelineVisibility cycled(TimelineVisibility state);

// Earliest start and latest end over the bands' ranges and stills; none without any.
std::optional<std::pair<double, double>> bands_time_extent(const std::vector<CoverageBand>& bands);

}  // namespace present
