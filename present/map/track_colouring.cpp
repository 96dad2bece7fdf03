#include "present/map/track_colouring.h"

#include <atomic>
#include <cmath>

#include "present/map/map_setup.h"
#include "present/map/track_queries.h"

namespace present {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t next_build() {
  static std::atomic<std::uint64_t> last{0};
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

std::optional<std::pair<datasource::ColumnSlice, datasource::ColumnSlice>> metric_rows(const AnalysisModel& model,
                                                                                      const std::string& key,
                                                                                      const Metric& metric, double t0,
                                                                                      double t1) {
  auto window = boat_metric_window(model, key, metric, t0, t1);
  if (!window) return std::nullopt;
  return std::make_pair(window->times, window->values);
}

// The samples of one boat's track points while its path is built (then kept in its entry).
struct TrackSampleScratch {
  std::vector<double> times;
  std::vector<WindSample> samples;
};

// The interpolated end of a path at `time`, unless a stored point lies exactly there or the
// track does not reach it.
void add_interpolated(const MapBoat& track, const TrackColouring& c, const TrackSampleScratch& scratch,
                      BoatTrackColours& entry, double time) {
  const auto position = track_position_at(track, time);
  if (!position) return;
  const WindSample sample = interpolate_wind_record(scratch.times, scratch.samples, time);
  entry.path.push_back(mercator_unit(position->lat, position->lon));
  entry.path_times.push_back(time);
  entry.path_styles.push_back(colouring_style(c, entry.colour_scale, sample));
}

void build_path(const MapBoat& track, const TrackColouring& c, const TrackSampleScratch& scratch,
                BoatTrackColours& entry, double start, double end) {
  entry.path.reserve(entry.count + 2);
  entry.path_styles.reserve(entry.count + 2);
  entry.path_times.reserve(entry.count + 2);
  if (scratch.times.front() != start) add_interpolated(track, c, scratch, entry, start);
  for (std::size_t i = 0; i < entry.count; ++i) {
    const TrackPoint& p = track.points[entry.first + i];
    entry.path.push_back(mercator_unit(p.lat, p.lon));
    entry.path_times.push_back(scratch.times[i]);
    entry.path_styles.push_back(colouring_style(c, entry.colour_scale, scratch.samples[i]));
  }
  if (scratch.times.back() != end) add_interpolated(track, c, scratch, entry, end);
}

}  // namespace

const BoatTrackColours* TrackColouring::entry(const std::string& key) const {
  auto found = entries.find(key);
  return found == entries.end() ? nullptr : &found->second;
}

TrackStyle colouring_style(const TrackColouring& c, const std::optional<PerformanceColours>& colour_scale,
                           const WindSample& sample) {
  if (c.performance) {
    if (!colour_scale) return {MISSING_VALUE_GREY, track_width_or_default(c.width_range, sample.width_value, c.default_width)};
    return {performance_scale_colour_rounded(*c.performance, sample.metric_value, *colour_scale),
            track_width_or_default(c.width_range, sample.width_value, c.default_width)};
  }
  return wind_shift_style(sample.twd, sample.twa, sample.width_value, c.reference_twd.value_or(kNaN), c.split_by_tack,
                          c.width_range);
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
  if (tactical && primary) {
    twd_values = collect_channel_values(analysis, *primary, Metric::for_channel("TWD"), span_start, span_end);
    c.reference_twd = circular_mean_deg(twd_values);
  }
  c.shift_scale = wind_shift_scale(twd_values, c.reference_twd.value_or(kNaN));
  if (inputs.width_metric && primary) {
    std::vector<double> values = collect_channel_values(analysis, *primary, *inputs.width_metric, span_start, span_end);
    if (inputs.width_absolute) {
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
  request.with_twa = tactical && c.split_by_tack;
  request.width_metric = inputs.width_metric;
  request.absolute_width = inputs.width_absolute;
  if (inputs.performance) request.second_metric = Metric::for_channel(inputs.performance->channel);

  const auto& boats = analysis.boat_list();
  TrackSampleScratch scratch;
  for (std::size_t k = 0; k < boat_keys.size(); ++k) {
    const std::string& boat_key = boat_keys[k];
    const Rgb colour = k < boat_colours.size() ? boat_colours[k] : pack_rgb(255, 255, 255);
    const std::vector<std::string>* names = channel_names_of(boats, boat_key);
    if (names == nullptr) continue;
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
    if (slice.points.size() < 2) continue;

    BoatTrackColours entry;
    entry.first = slice.first;
    entry.count = slice.points.size();
    if (settings.mode == MapMode::Perf || settings.mode == MapMode::Wind) entry.colour_scale = performance_colour(colour);
    gather_wind_shift_samples_into(
        [&](const Metric& m, double t0, double t1) { return metric_rows(analysis, boat_key, m, t0, t1); },
        slice.points, request, scratch.times, scratch.samples);
    build_path(*track, c, scratch, entry, span_start, span_end);
    entry.times = std::move(scratch.times);
    entry.samples = std::move(scratch.samples);
    scratch = {};

    auto existing = std::find_if(c.boats.begin(), c.boats.end(), [&](const auto& b) { return b.first == boat_key; });
    if (existing != c.boats.end()) c.boats.erase(existing);
    c.boats.emplace_back(boat_key, colour);
    c.entries[boat_key] = std::move(entry);
  }
  slot = std::move(c);
  return true;
}

}  // namespace present
