#pragma once
// A map pane's coloured tracks: for every selected boat that can be coloured, a colour and a
// width per track point over a span of time (wind shift against a reference direction, or a
// performance metric), with the legend's scales. Built once per change of its inputs and kept
// by the pane's window; each point's Mercator position is kept beside its style, so that a
// frame only has to place the track, never to sample or project it again.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "present/boat_colours.h"
#include "present/layout/pane_options.h"
#include "present/map/colour_scale.h"
#include "present/map/performance.h"
#include "present/map/projection.h"
#include "present/map/wind_colouring.h"
#include "present/metric.h"
#include "present/presentation_model.h"

namespace present {

// Everything a colouring was built from; equal keys give equal colourings.
struct TrackColouringKey {
  // The analysis model's serial and its refresh generation: derived channels refreshed under
  // the same model change values, and a new document's model gets a new serial.
  std::uint64_t model_serial = 0;
  std::uint64_t model_generation = 0;
  double span_start = 0;
  double span_end = 0;
  MapMode mode = MapMode::Tails;
  MapColorMode colour_mode = MapColorMode::PortStbd;
  std::optional<Metric> width_metric;
  bool width_absolute = false;
  std::optional<ResolvedPerformance> performance;
  std::vector<std::string> boat_keys;
  std::vector<Rgb> boat_colours;

  bool operator==(const TrackColouringKey&) const = default;
};

// One coloured boat. `path` runs from the span's start to its end: the interpolated position
// at the start (unless a point lies exactly there), the track points in the span, the
// interpolated position at the end (likewise). The track points' styles are made while the
// path is built and not kept; their times and samples are, for the style at the playhead.
struct BoatTrackColours {
  std::size_t first = 0;  // the boat's first track point in the span
  std::size_t count = 0;  // at least two
  std::vector<double> times;          // of the track points, in order
  std::vector<WindSample> samples;    // one per track point
  std::optional<PerformanceColours> colour_scale;  // performance modes only
  std::vector<MapPoint> path;         // Mercator positions
  std::vector<double> path_times;     // one per path position
  std::vector<TrackStyle> path_styles;
};

struct TrackColouring {
  TrackColouringKey key;
  // Counts builds across all colourings: a kept mesh names the colouring it was made from.
  std::uint64_t build = 0;
  std::optional<double> reference_twd;  // tactical mode: mean TWD of the primary boat, [0, 360]
  double shift_scale = 1;               // the legend's ± degrees, at least 1
  bool split_by_tack = false;           // lifts and headers rather than port and starboard
  std::optional<TrackColourRange> width_range;
  std::optional<std::string> width_label;
  std::optional<PerformanceScale> performance;  // none: the wind-shift scale
  std::optional<std::string> metric_label;
  float default_width = 3.0f;
  std::vector<std::pair<std::string, Rgb>> boats;  // boats that received an entry, in order
  std::map<std::string, BoatTrackColours> entries;
  MapMode mode = MapMode::Tails;

  const BoatTrackColours* entry(const std::string& key) const;
};

struct ColouringSettings {
  MapMode mode = MapMode::Tails;
  MapColorMode colour_mode = MapColorMode::PortStbd;
  PerformanceMetric metric = PerformanceMetric::VmgPercOfTarget;
};

// Builds the colouring for the boats (keys with their display colours, same order; white for
// a key without one) over [span_start, span_end], or keeps `slot` when its key is unchanged.
// True when it built a new one.
bool prepare_track_colouring(const PresentationModel& model, std::optional<TrackColouring>& slot,
                             std::span<const std::string> boat_keys, std::span<const Rgb> boat_colours,
                             double span_start, double span_end, const ColouringSettings& settings);

// The style of one sample by the colouring's rules (performance with a colour scale, else wind
// shift); grey for a performance colouring of a boat without a colour scale.
TrackStyle colouring_style(const TrackColouring& colouring, const std::optional<PerformanceColours>& colour_scale,
                           const WindSample& sample);

}  // namespace present
