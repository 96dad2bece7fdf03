/*
 * Builds a TrackColouring for a set of boats over a time span and answers style queries against
 * it. prepare_track_colouring resolves which width and performance channels the mode uses,
 * compares a key of those inputs with the slot's and rebuilds only when it differs; it derives the
 * shared scales from the primary boat's values, then gathers each boat's samples and interpolated
 * ends where the span falls between track points. ColouredPath indexes a boat's points in the span
 * with those ends, PathStyles turns each into colour and width, and track_sample_at interpolates a
 * sample at any time.
 */
#include "present/map/track_colouring.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "present/map/map_setup.h"
#include "present/map/track_queries.h"

namespace present {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t next_build() {
  static std::atomic<std::uint64_t> last{0};
  // Each build gets a fresh number across the program; the atomic increment keeps concurrent
  // builds from sharing one.
  return ++last;
}

struct ResolvedInputs {
  std::optional<Metric> width_metric;
  bool width_absolute = false;
  std::optional<ResolvedPerformance> performance;
};

ResolvedInputs resolve_inputs(const AnalysisModel& model, std::span<const std::string> keys,
                              const ColouringSettings& settings) {
  ResolvedInputs r;
  // Only the first (primary) boat's channels decide; Wind picks a width channel, Tactical the wind
  // width metric, and only Wind and Perf resolve a performance channel.
  if (keys.empty()) return r;
  const auto& boats = model.boat_list();
  const std::string& primary = keys.front();
  if (settings.mode == MapMode::Wind) {
    if (auto width = resolve_track_width_channel(boats, primary)) {
      r.width_metric = Metric::for_channel(width->channel);
      r.width_absolute = width->make_absolute;
    }
  } else if (settings.mode == MapMode::Tactical) {
    if (const auto* names = channel_names_of(boats, primary)) r.width_metric = wind_width_metric(*names);
  }
  if (settings.mode == MapMode::Wind || settings.mode == MapMode::Perf) {
    r.performance = resolve_performance_channel(boats, primary, settings.metric);
  }
  return r;
}

// The boat's interpolated position at `time`, styled by the wind there, unless the track does
// not reach it.
std::optional<PathEnd> path_end(const MapBoat& track, const TrackColouring& c, const BoatTrackColours& entry,
                                double time) {
  const auto position = track_position_at(track, time);
  if (!position) return std::nullopt;
  return PathEnd{*position, colouring_style(c, entry.colour_scale, track_sample_at(entry, track, time))};
}

}  // namespace

ColouredPath::ColouredPath(const BoatTrackColours& entry, const MapBoat& track) : entry_(&entry), track_(&track) {
  // An entry reaching past the track's points leaves lead_ and size_ unset here.
  if (entry.first + entry.count > track.points.size()) return;
  lead_ = entry.lead ? 1 : 0;
  // Index 0 is the lead when present: with a lead, a trail and 10 points, the path has 12.
  size_ = lead_ + entry.count + (entry.trail ? 1 : 0);
}

// Counts the path points timed at or before t by bisection, relying on ascending times: for times
// 0, 10, 20, t 10 gives 2 and t -1 gives 0.
std::size_t ColouredPath::count_at_or_before(double t) const {
  std::size_t lo = 0, hi = size_;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (time(mid) <= t) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

PathStyles::PathStyles(const TrackColouring& colouring, const BoatTrackColours& entry, const ColouredPath& path)
    : colouring_(&colouring), entry_(&entry), path_(&path), cursor_(entry.samples) {}

TrackStyle PathStyles::at(std::size_t i) {
  // The ends carry styles worked out by path_end; other points read their sample at their own time
  // through cursor_.
  if (i == 0 && entry_->lead) return entry_->lead->style;
  if (i + 1 == path_->size() && entry_->trail) return entry_->trail->style;
  const WindSample sample = cursor_.at(path_->time(i));
  // Neighbouring points mostly share their rounded value: its colour is worked out once.
  const double value = colouring_value(*colouring_, sample);
  // NaN never equals itself, so it is compared apart; a run of missing values also reuses its
  // colour.
  if (!last_ || !(last_->value == value || (std::isnan(last_->value) && std::isnan(value)))) {
    last_ = ValueColour{value, colouring_colour(*colouring_, entry_->colour_scale, value)};
  }
  return {last_->colour, colouring_width(*colouring_, sample)};
}

WindSample track_sample_at(const BoatTrackColours& entry, const MapBoat& track, double t) {
  // An entry reaching past the track counts as no points at all.
  const std::size_t n = entry.first + entry.count <= track.points.size() ? entry.count : 0;
  const std::span<const TrackPoint> points(track.points.data() + (n ? entry.first : 0), n);
  if (n == 0 || std::isnan(t)) return interpolate_wind_record({}, {}, t);
  // Outside the points' times the end sample is held, never extrapolated.
  if (t < points.front().time) return entry.samples.at(points.front().time);
  if (t >= points.back().time) return entry.samples.at(points.back().time);
  // With t in [front, back), the first point after t has index i from 1 to count − 1: times 0, 10,
  // 20 and t 15 give i = 2, interpolating between 10 and 20.
  const auto i = static_cast<std::size_t>(
      std::partition_point(points.begin(), points.end(), [t](const TrackPoint& p) { return p.time <= t; }) -
      points.begin());
  const std::array<double, 2> times{points[i - 1].time, points[i].time};
  const std::array<WindSample, 2> samples{entry.samples.at(times[0]), entry.samples.at(times[1])};
  return interpolate_wind_record(times, samples, t);
}

const BoatTrackColours* TrackColouring::entry(const std::string& key) const {
  auto found = entries.find(key);
  return found == entries.end() ? nullptr : &found->second;
}

double colouring_value(const TrackColouring& c, const WindSample& sample) {
  if (c.performance) return performance_colour_value(*c.performance, sample.metric_value);
  // Without a reference direction the shift is worked out against NaN.
  return wind_shift_degrees(sample.twd, sample.twa, c.reference_twd.value_or(kNaN), c.split_by_tack);
}

PackedColour colouring_colour(const TrackColouring& c, const std::optional<PerformanceColours>& colour_scale,
                              double value) {
  if (!c.performance) return wind_shift_colour(value);
  // With performance set but no colour scale the track is grey.
  return colour_scale ? performance_scale_colour(*c.performance, value, *colour_scale) : MISSING_VALUE_GREY;
}

float colouring_width(const TrackColouring& c, const WindSample& sample) {
  // default_width fills in where the sample has no usable width value.
  if (c.performance) return track_width_or_default(c.width_range, sample.width_value, c.default_width);
  return wind_shift_width(sample.width_value, c.width_range);
}

TrackStyle colouring_style(const TrackColouring& c, const std::optional<PerformanceColours>& colour_scale,
                           const WindSample& sample) {
  return {colouring_colour(c, colour_scale, colouring_value(c, sample)), colouring_width(c, sample)};
}

bool prepare_track_colouring(const PresentationModel& model, std::optional<TrackColouring>& slot,
                             std::span<const std::string> boat_keys, std::span<const Rgb> boat_colours,
                             double span_start, double span_end, const ColouringSettings& settings) {
  const AnalysisModel& analysis = model.analysis;
  const ResolvedInputs inputs = resolve_inputs(analysis, boat_keys, settings);
  TrackColouringKey key{analysis.serial,
                        analysis.generation,
                        span_start,
                        span_end,
                        settings.mode,
                        settings.colour_mode,
                        inputs.width_metric,
                        inputs.width_absolute,
                        inputs.performance,
                        {boat_keys.begin(), boat_keys.end()},
                        {boat_colours.begin(), boat_colours.end()}};
  // The key holds every input the build reads from the analysis and settings; an equal key keeps
  // the slot and returns false.
  if (slot && slot->key == key) return false;

  TrackColouring c;
  c.key = std::move(key);
  c.build = next_build();
  c.mode = settings.mode;
  c.split_by_tack = settings.colour_mode == MapColorMode::Lifts;
  const bool tactical = settings.mode == MapMode::Tactical;
  c.default_width = tactical ? 4.0f : 3.0f;
  const std::string* primary = boat_keys.empty() ? nullptr : &boat_keys.front();

  std::vector<double> twd_values;
  // Only tactical mode with a primary boat sets a reference direction; otherwise the shift scale
  // is made from no values and NaN.
  if (tactical && primary) {
    twd_values = collect_channel_values(analysis, *primary, Metric::for_channel("TWD"), span_start, span_end);
    c.reference_twd = circular_mean_deg(twd_values);
  }
  c.shift_scale = wind_shift_scale(twd_values, c.reference_twd.value_or(kNaN));
  if (inputs.width_metric && primary) {
    std::vector<double> values = collect_channel_values(analysis, *primary, *inputs.width_metric, span_start, span_end);
    if (inputs.width_absolute) {
      // Absolute widths fold the sign, so the range covers magnitudes.
      for (double& v : values) v = std::fabs(v);
    }
    c.width_range = tactical ? colour_range_wide(values) : colour_range_tight(values);
    c.width_label = inputs.width_metric->label;
  }
  if (inputs.performance && primary) {
    const Metric metric = Metric::for_channel(inputs.performance->channel);
    c.performance = performance_colour_range(collect_channel_values(analysis, *primary, metric, span_start, span_end),
                                             inputs.performance->kind);
    c.metric_label = metric.label;
  }

  WindSampleRequest request;
  request.with_twd = tactical;
  // Directions relative to the wind are gathered only when the tracks split by tack.
  request.with_twa = tactical && c.split_by_tack;
  request.width_metric = inputs.width_metric;
  request.absolute_width = inputs.width_absolute;
  if (inputs.performance) request.second_metric = Metric::for_channel(inputs.performance->channel);

  const auto& boats = analysis.boat_list();
  for (std::size_t k = 0; k < boat_keys.size(); ++k) {
    const std::string& boat_key = boat_keys[k];
    // A boat with no given colour is white.
    const Rgb colour = k < boat_colours.size() ? boat_colours[k] : pack_rgb(255, 255, 255);
    const std::vector<std::string>* names = channel_names_of(boats, boat_key);
    if (names == nullptr) continue;
    // Tactical boats lacking wind channels get no entry at all.
    if (tactical && !boat_has_wind_channels(*names, c.split_by_tack)) continue;
    const MapBoat* track = nullptr;
    for (const MapBoat& b : model.map.boats) {
      if (b.key == boat_key) {
        track = &b;
        break;
      }
    }
    if (track == nullptr) continue;
    const TrackSlice slice = track_points_between(*track, span_start, span_end);
    // A track with fewer than two points in the span gets no entry.
    if (slice.points.size() < 2) continue;

    BoatTrackColours entry;
    entry.first = slice.first;
    entry.count = slice.points.size();
    // Tactical mode leaves colour_scale empty; its colours come from the wind shift.
    if (settings.mode == MapMode::Perf || settings.mode == MapMode::Wind) entry.colour_scale = performance_colour(colour);
    entry.samples = TrackSamples::gather(
        [&](const Metric& m, double t0, double t1) { return hold_boat_metric_window(analysis, boat_key, m, t0, t1); },
        slice.points, request);
    // The ends are styled only after samples, first and count are set, since path_end reads them
    // through track_sample_at; an end is added only where no point lies on the span's edge.
    if (slice.points.front().time != span_start) entry.lead = path_end(*track, c, entry, span_start);
    if (slice.points.back().time != span_end) entry.trail = path_end(*track, c, entry, span_end);

    auto existing = std::find_if(c.boats.begin(), c.boats.end(), [&](const auto& b) { return b.first == boat_key; });
    // A repeated key replaces the earlier boat, moving it to the end of the list.
    if (existing != c.boats.end()) c.boats.erase(existing);
    c.boats.emplace_back(boat_key, colour);
    c.entries[boat_key] = std::move(entry);
  }
  // The slot is replaced whole and the caller told that it changed.
  slot = std::move(c);
  return true;
}

}  // namespace present
