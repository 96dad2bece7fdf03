/*
 * Works out what a map pane needs before its header is drawn: the bearing of each choice, which
 * one is in force, and which track colourings the primary boat (the first selected key) can take.
 * The mean wind direction comes from a circular mean of "TWD" over a time window, whose rows are
 * found by two binary searches on the boat's time index. Spans longer than kDirectMeanRows are
 * read from the model's running sums when those cover the rows, else from the collected samples.
 * The colouring choices store, for each mode, the reason it cannot colour, and the tactical span
 * follows only when the chosen mode can colour over a leg.
 */
#include "present/map/map_setup.h"

#include <algorithm>
#include <cmath>

#include "present/chart/metric_source.h"
#include "present/map/performance.h"
#include "present/map/track_queries.h"
#include "present/sampling/angle_kind.h"

namespace present {
namespace {

// Spans of at most this many rows are averaged sample by sample (exact cancellation); longer
// ones from the running sums, whose differences carry rounding of the whole column.
constexpr std::size_t kDirectMeanRows = 4096;

// Lower bound on an ascending time index: the first row whose time is not below t, or size() when
// every time is below it.
std::size_t first_row_at_or_after(const datasource::ColumnSlice& index, double t) {
  std::size_t lo = 0, hi = index.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (index[mid] < t) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// Upper bound: the first row whose time is above t. With index {0, 1, 1, 2} and t = 1 this gives
// 3, where first_row_at_or_after gives 1, so [first, end) holds every row timed t0 to t1
// inclusive.
std::size_t first_row_after(const datasource::ColumnSlice& index, double t) {
  std::size_t lo = 0, hi = index.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (index[mid] <= t) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// NorthUp is always 0; the other choices carry whatever was worked out for them, so they may be
// empty.
std::optional<double> chosen_bearing(const BearingChoices& c) {
  switch (c.chosen) {
    case MapBearing::CourseUp: return c.course_up;
    case MapBearing::StartLineUp: return c.start_line_up;
    case MapBearing::AvgTwdUp: return c.average_twd;
    case MapBearing::TwdAtGunUp: return c.twd_at_gun;
    case MapBearing::NorthUp: return 0.0;
  }
  return std::nullopt;
}

std::optional<std::string> primary_of(std::span<const std::string> selection) {
  if (selection.empty()) return std::nullopt;
  return selection.front();
}

}  // namespace

// A resultant shorter than 1e-12 means the angles cancel: 90° and 270° give sums (2, 0) in sine
// and cosine minus each other, so no mean. atan2 gives (-180, 180]; negatives are moved up by 360,
// so 350° and 10° average to 0.
std::optional<double> circular_mean_from_sums(double sin_sum, double cos_sum, std::size_t count) {
  if (count == 0 || std::hypot(cos_sum, sin_sum) < 1e-12) return std::nullopt;
  double degrees = std::fmod(std::atan2(sin_sum, cos_sum) * kRadToDeg, 360.0);
  if (degrees < 0) degrees += 360.0;
  return degrees;
}

// Non-finite angles are skipped and not counted, so an all-NaN span gives none.
std::optional<double> circular_mean_deg(std::span<const double> angles) {
  double s = 0, c = 0;
  std::size_t n = 0;
  for (const double a : angles) {
    if (!std::isfinite(a)) continue;
    s += std::sin(a * kDegToRad);
    c += std::cos(a * kDegToRad);
    ++n;
  }
  return circular_mean_from_sums(s, c, n);
}

std::optional<double> mean_twd_between(const AnalysisModel& model, const std::string& boat_key, double t0, double t1) {
  const Metric twd = Metric::for_channel("TWD");
  if (const AnalysisBoat* boat = model.find_boat(boat_key)) {
    const std::optional<MetricColumn> source = metric_column(*boat, twd);
    if (source && source->column) {
      const datasource::ColumnSlice index = boat->time_index();
      const std::size_t first = first_row_at_or_after(index, t0);
      const std::size_t end = first_row_after(index, t1);
      // Running sums are used only for spans longer than kDirectMeanRows and when the column has
      // one value per time row, since the sums are indexed by the same rows. Any failure below,
      // including non-finite sums, falls through to the direct mean.
      if (end > first + kDirectMeanRows && source->column->slice().size() == index.size()) {
        const auto sums = model.running_sums->sums_for(boat->index, source->channel, *source->column,
                                                       AngleKind::Direction);
        if (sums && sums->covers(first, end)) {
          if (auto s = sums->angle_sums(first, end); s && std::isfinite(s->sin) && std::isfinite(s->cos)) {
            return circular_mean_from_sums(s->sin, s->cos, s->count);
          }
        }
      }
    }
  }
  const std::vector<double> values = collect_channel_values(model, boat_key, twd, t0, t1);
  return circular_mean_deg(values);
}

BearingChoices map_bearing_choices_at(const PresentationModel& model, const PaneState& pane,
                                      std::span<const std::string> selection, double playhead) {
  BearingChoices c;
  c.chosen = pane.map_bearing;
  const MapCourse* race = nearest_race(model.map, playhead);
  c.has_twd = any_boat_has_metric(model.analysis, Metric::for_channel("TWD"));
  if (const auto primary = primary_of(selection); primary && c.has_twd) {
    // The recent window is at least 60 s: a tail of 20 s before the playhead still averages "TWD"
    // over [playhead − 60, playhead].
    const double w = std::max(pane.map_tail.before_secs, 60.0);
    c.average_twd = mean_twd_between(model.analysis, *primary, playhead - w, playhead);
    // The wind at the gun is averaged over the minute centred on it.
    if (race) c.twd_at_gun = mean_twd_between(model.analysis, *primary, race->gun() - 30, race->gun() + 30);
  }
  if (race) {
    c.course_up = race_map_bearing(*race, race_phase_at(model, selection, playhead));
    c.start_line_up = race->start_line_normal;
  }
  // A bearing choice with no value leaves the pane unavailable and the bearing in force at 0.
  const std::optional<double> in_force = chosen_bearing(c);
  c.available = in_force.has_value();
  c.bearing_in_force = in_force.value_or(0.0);
  return c;
}

MapColouringChoices map_colouring_choices_at(const PresentationModel& model, const PaneState& pane,
                                             std::span<const std::string> selection, double playhead) {
  MapColouringChoices c;
  c.mode = pane.map_mode;
  c.range = pane.map_range;
  c.colour = pane.map_color_mode;
  c.metric = pane.map_metric;
  const std::optional<std::string> primary = primary_of(selection);
  const auto& boats = model.analysis.boat_list();
  const std::vector<std::string>* names = primary ? channel_names_of(boats, *primary) : nullptr;
  // Perf and Wind share one check; Wind also asks for a wind angle channel to set the track width.
  c.reasons[static_cast<std::size_t>(MapMode::Perf)] = performance_unavailable_reason(boats, primary, false);
  c.reasons[static_cast<std::size_t>(MapMode::Wind)] = performance_unavailable_reason(boats, primary, true);
  c.reasons[static_cast<std::size_t>(MapMode::Tactical)] = wind_colouring_unavailable_reason(primary.has_value(), names);
  // The performance channel is resolved only in the two modes that colour by it; it may be a later
  // kind than the one selected.
  if (primary && (c.mode == MapMode::Perf || c.mode == MapMode::Wind)) {
    if (auto resolved = resolve_performance_channel(boats, *primary, c.metric)) {
      c.performance_channel = resolved->channel;
    }
  }
  if (primary) {
    for (std::size_t k = 0; k < c.metric_available.size(); ++k) {
      c.metric_available[k] = boat_has_performance_metric(boats, *primary, static_cast<PerformanceMetric>(k));
    }
  }
  c.span_label = tactical_span_label(colouring_span_of(model, c, playhead));
  return c;
}

std::optional<TacticalSpan> colouring_span_of(const PresentationModel& model, const MapColouringChoices& choices,
                                              double playhead) {
  // No span for plain tails, for a mode with a reason against it, or for any range but a leg.
  if (choices.mode == MapMode::Tails || choices.reason(choices.mode) || choices.range != MapRange::Leg) {
    return std::nullopt;
  }
  return tactical_span_at(model, playhead);
}

}  // namespace present
