/*
 * Keeps a timeline view within the bounds it is given. fit_view is the shared last step of zoom,
 * pan, follow and widen, and it shifts a view inside [lo, hi] or shrinks it to them. The file also
 * picks axis tick steps, shares track height, cycles visibility and measures the coverage bands'
 * extent.
 */
#include "present/timeline/timeline_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "present/clamp.h"

namespace present {
namespace {

// Keeps lengths positive for views that are empty or inverted, so lengths and the zoom's division
// stay defined.
constexpr double kMinViewLength = 1e-9;

}  // namespace

// For example, view 50..150 in bounds 0..100 becomes 0..100, and view -20..30 becomes 0..50.
void fit_view(TimelineView& view, double lo, double hi) {
  double len = std::max(view.end - view.start, kMinViewLength);
  len = std::min(len, std::max(hi - lo, kMinViewLength));
  if (view.start < lo) {
    view = {lo, lo + len};
    if (hi < lo + len) view = {hi - len, hi};
  } else if (hi < view.end) {
    view = {hi - len, hi};
  }
  // Last guard for inverted bounds: with lo 10 and hi 5 the start is still raised to 10.
  if (view.start < lo) view.start = lo;
}

// Keeps the anchor at the same fraction of the view: view 0..100, anchor 25, factor 0.5 gives
// 12.5..62.5. The new length is held between 1 s and the bounds' length, whichever is larger.
void zoom_view_about(TimelineView& view, double anchor, double factor, double lo, double hi) {
  double maxlen = std::max(hi - lo, 1.0);
  double len = std::max(view.end - view.start, kMinViewLength);
  double f = clamp_between((anchor - view.start) / len, 0.0, 1.0);
  double newlen = clamp_between(factor * len, 1.0, maxlen);
  view.start = anchor - f * newlen;
  view.end = view.start + newlen;
  fit_view(view, lo, hi);
}

void pan_view(TimelineView& view, double delta, double lo, double hi) {
  view.start += delta;
  view.end += delta;
  fit_view(view, lo, hi);
}

// The new view keeps its length and puts the playhead 10 % from its left edge before fitting.
std::optional<TimelineView> follow_playhead_view(double start, double end, bool hold, bool playing, double playhead,
                                                 double lo, double hi) {
  if (hold || !playing || (start <= playhead && playhead <= end)) return std::nullopt;
  double len = std::max(end - start, kMinViewLength);
  TimelineView view{playhead - 0.1 * len, playhead + 0.9 * len};
  fit_view(view, lo, hi);
  return view;
}

// Nothing changes when the range already lies inside the view. Otherwise, view 100..200 with range
// 250..260 becomes 96.8..263.2 (pad 3.2) before fitting.
void widen_view_to_include(TimelineView& view, double range_start, double range_end, double lo, double hi) {
  double new_start = is_known_time(range_start) ? std::min(view.start, range_start) : view.start;
  double new_end = is_known_time(range_end) ? std::max(view.end, range_end) : view.end;
  if (new_start == view.start && new_end == view.end) return;
  double pad = std::max(0.02 * (new_end - new_start), 1.0);
  view = {new_start - pad, new_end + pad};
  fit_view(view, lo, hi);
}

// Picks the smallest step that needs no more than max_ticks over the view, else 6 h. One hour with
// max 10 gives 600 s.
TimeAxisTicks time_axis_ticks(double start, double end, std::size_t max_ticks) {
  constexpr std::array<double, 9> kSteps{60, 120, 300, 600, 900, 1800, 3600, 7200, 10800};
  double n = static_cast<double>(std::max<std::size_t>(max_ticks, 1));
  double len = std::max(end - start, 1.0);
  TimeAxisTicks out;
  out.step = 21600;
  for (double s : kSteps) {
    if (n >= len / s) {
      out.step = s;
      break;
    }
  }
  // A view that is not a finite range has no ticks (the loop below would never end).
  if (!std::isfinite(start) || !std::isfinite(end)) return out;
  double k = std::ceil(start / out.step);
  // The 1e-6 lets a tick lying exactly on the end through; the cap bounds the count.
  while (out.step * k <= end + 1e-6 && out.ticks.size() < kMaxTimeAxisTicks) {
    out.ticks.push_back(out.step * k);
    k += 1;
  }
  return out;
}

// With no tracks the maximum is returned, which also avoids dividing by zero.
float clamp_track_height(float total, std::size_t count, float maximum, float minimum) {
  if (count == 0) return maximum;
  return clamp_between(total / static_cast<float>(count), minimum, maximum);
}

// Cycles Full, then Collapsed, then Hidden, then back to Full.
TimelineVisibility cycled(TimelineVisibility state) {
  switch (state) {
    case TimelineVisibility::Full:
      return TimelineVisibility::Collapsed;
    case TimelineVisibility::Collapsed:
      return TimelineVisibility::Hidden;
    case TimelineVisibility::Hidden:
      break;
  }
  return TimelineVisibility::Full;
}

std::optional<std::pair<double, double>> bands_time_extent(const std::vector<CoverageBand>& bands) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  auto take_range = [&](const TimeRange& r) {
    if (is_known_time(r.start)) lo = std::min(lo, r.start);
    if (is_known_time(r.end)) {
      hi = std::max(hi, r.end);
    } else if (is_known_time(r.start)) {
      hi = std::max(hi, r.start);
    }
  };
  for (const CoverageBand& band : bands) {
    for (const auto* list : {&band.video, &band.unresolved, &band.audio}) {
      for (const TimeRange& r : *list) take_range(r);
    }
    for (double t : band.stills) {
      if (!is_known_time(t)) continue;
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
  }
  // Nothing known leaves hi below lo.
  if (hi < lo) return std::nullopt;
  return std::make_pair(lo, hi);
}

}  // namespace present
