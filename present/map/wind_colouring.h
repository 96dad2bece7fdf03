#pragma once
// Colouring a boat's track by wind shift: the shift of one sample against a reference
// direction (optionally turned into lifts and headers by tack), its colour and width, the
// legend's scale, the stretch of track drawn in tactical mode, and the wind samples along a
// track with their interpolation at the playhead.

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "datasource/colstore/column_store.h"
#include "present/map/colour.h"
#include "present/map/colour_scale.h"
#include "present/map/map_data.h"
#include "present/metric.h"

namespace present {

struct WindSample {
  double twd;
  double twa;
  double width_value;
  double metric_value;
};

struct WindSampleRequest {
  std::optional<Metric> width_metric;
  std::optional<Metric> second_metric;
  bool with_twd = false;
  bool with_twa = false;
  bool absolute_width = false;
};

PackedColour wind_shift_colour(double shift);

struct TrackStyle {
  PackedColour colour;
  float width;
};
// The colour and width of one sample; a positive shift means the same on both tacks with
// `split_by_tack`.
TrackStyle wind_shift_style(double twd, double twa, double width_value, double reference, bool split_by_tack,
                            const std::optional<TrackColourRange>& width_range);
// Its parts: the shift in whole degrees (NaN: none) that wind_shift_colour colours, and the width.
double wind_shift_degrees(double twd, double twa, double reference, bool split_by_tack);
float wind_shift_width(double width_value, const std::optional<TrackColourRange>& width_range);

// The legend's ± degrees: the 95th percentile of the absolute shifts, at least 1.
double wind_shift_scale(std::span<const double> twd_samples, double reference);

// The stretch of track drawn in tactical mode around a time.
template <class Kind>
struct TacticalRange {
  enum class Type { PreStart, Leg };
  Type type = Type::PreStart;
  Kind kind{};  // the leg's kind, for Type::Leg
  double start = 0;
  double end = 0;
};

struct RaceWindow {
  double gun;
  double end;
};

// The pre-start window around the gun, else the longest leg containing t (clipped to the race).
// Legs are the timeline's records with `start`, `end` and `kind`.
template <class Leg>
auto tactical_range_at(double t, std::span<const Leg> legs, std::optional<RaceWindow> race)
    -> std::optional<TacticalRange<decltype(Leg::kind)>> {
  using Range = TacticalRange<decltype(Leg::kind)>;
  if (race && race->gun - 180 <= t && t <= race->gun) {
    return Range{Range::Type::PreStart, {}, race->gun - 180, race->gun + 60};
  }
  const Leg* best = nullptr;
  for (const Leg& leg : legs) {
    if (!(leg.start <= t && t <= leg.end)) continue;
    if (!best || leg.end - leg.start >= best->end - best->start) best = &leg;
  }
  if (!best) return std::nullopt;
  double start = best->start, end = best->end;
  if (race) {
    start = std::max(start, race->gun);
    end = std::min(end, race->end);
  }
  if (!(start < end)) return std::nullopt;
  return Range{Range::Type::Leg, best->kind, start, end};
}

// Whether "TWD" (and, when asked, "TWA") resolves against the boat's channel names.
bool boat_has_wind_channels(const std::vector<std::string>& channel_names, bool need_twa);

// The metric that sets the track width: the first of "TWS", "BoatSpeed", "SOG" the boat has.
std::optional<Metric> wind_width_metric(const std::vector<std::string>& channel_names);

// Why a boat's track cannot be coloured by wind: none when it can. `channel_names` is the
// selected boat's list, null when the boat is not among the analysed boats.
std::optional<std::string> wind_colouring_unavailable_reason(bool boat_selected,
                                                             const std::vector<std::string>* channel_names);

// The value of a series at each base time: the series sample within half a millisecond of it,
// else NaN. Both time lists ascending.
std::vector<double> align_to_times(std::span<const double> base_times, const datasource::ColumnSlice& times,
                                   const datasource::ColumnSlice& values);

inline constexpr double kAlignTolerance = 0.0005;  // seconds

// align_to_times without its list: calls `found(i, value)` for each base time i that has a
// series sample within half a millisecond.
template <class Found>
void for_each_aligned(std::span<const double> base_times, const datasource::ColumnSlice& times,
                      const datasource::ColumnSlice& values, Found&& found) {
  const size_t n = std::min(times.size(), values.size());
  size_t j = 0;
  for (size_t i = 0; i < base_times.size(); ++i) {
    const double c = base_times[i];
    while (j < n && times[j] < c - kAlignTolerance) ++j;
    if (j < n && times[j] <= c + kAlignTolerance) found(i, values[j]);
  }
}

// The wind sample at time t between the samples around it; directions take the shorter way.
WindSample interpolate_wind_record(std::span<const double> times, std::span<const WindSample> samples, double t);

// The wind samples of a track's points, one per point, with the points' times: each requested
// metric's value at the point's time (NaN where it has none). `window` gives the rows of a
// metric between two times: (time index slice, value slice), or none when the metric does not
// resolve; the analysis model's metric window answers this. Fills `times` and `samples`,
// reusing their memory: a caller gathering many long tracks in turn lends the same ones.
template <class MetricWindow>
void gather_wind_shift_samples_into(MetricWindow&& window, std::span<const TrackPoint> points,
                                    const WindSampleRequest& request, std::vector<double>& times,
                                    std::vector<WindSample>& samples) {
  times.clear();
  samples.clear();
  if (points.empty()) return;
  times.reserve(points.size());
  for (const TrackPoint& p : points) times.push_back(p.time);
  // Each requested series goes straight into its field of the samples: a long track's series
  // would otherwise be megabytes of fresh memory apiece, filled and copied once more.
  const double nan = std::nan("");
  samples.assign(times.size(), WindSample{nan, nan, nan, nan});
  auto fill = [&](const std::optional<Metric>& metric, double WindSample::*field, bool absolute) {
    if (!metric) return;
    if (auto rows = window(*metric, times.front(), times.back())) {
      for_each_aligned(times, rows->first, rows->second, [&](size_t i, double v) {
        samples[i].*field = absolute ? std::fabs(v) : v;
      });
    }
  };
  if (request.with_twd) fill(Metric::for_channel("TWD"), &WindSample::twd, false);
  if (request.with_twa) fill(Metric::for_channel("TWA"), &WindSample::twa, false);
  fill(request.width_metric, &WindSample::width_value, request.absolute_width);
  fill(request.second_metric, &WindSample::metric_value, false);
}

// gather_wind_shift_samples_into, into new lists.
template <class MetricWindow>
std::pair<std::vector<double>, std::vector<WindSample>> gather_wind_shift_samples(
    MetricWindow&& window, std::span<const TrackPoint> points, const WindSampleRequest& request) {
  std::pair<std::vector<double>, std::vector<WindSample>> out;
  gather_wind_shift_samples_into(window, points, request, out.first, out.second);
  return out;
}

}  // namespace present
