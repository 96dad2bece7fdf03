#pragma once
// A map pane's coloured tracks: for every selected boat that can be coloured, a colour and a
// width per track point over a span of time (wind shift against a reference direction, or a
// performance metric), with the legend's scales. Built once per change of its inputs and kept
// by the pane's window. A build reads no track point: the scales come from the primary boat's
// channels, and a point is sampled, styled and projected only when a thinned ribbon keeps it.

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
#include "present/map/track_samples.h"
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

// One end of a coloured path that no track point stands at: the boat's interpolated position
// at the span's start or end, with its style.
struct PathEnd {
  TrackPoint point;
  TrackStyle style;
};

// One coloured boat. Its path runs from the span's start to its end: the interpolated position
// at the start (`lead`, unless a point lies exactly there), the boat's track points in the span
// (`count` of them from `first`), the interpolated position at the end (`trail`, likewise). The
// track points' styles are worked out when asked for (`PathStyles`), from samples read when
// asked for: a frame styles only the points its thinned ribbon keeps.
struct BoatTrackColours {
  std::size_t first = 0;  // the boat's first track point in the span
  std::size_t count = 0;  // at least two
  std::optional<PerformanceColours> colour_scale;  // performance modes only
  std::optional<PathEnd> lead, trail;
  TrackSamples samples;  // of the track points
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

// An entry's path over its boat's track: position 0 is the lead when the entry has one, then
// the track points in the span, then the trail. Nothing (size 0) when the track does not hold
// the entry's points.
class ColouredPath {
 public:
  ColouredPath(const BoatTrackColours& entry, const MapBoat& track);
  std::size_t size() const { return size_; }
  const TrackPoint& point(std::size_t i) const {
    if (i < lead_) return entry_->lead->point;
    const std::size_t k = i - lead_;
    return k < entry_->count ? track_->points[entry_->first + k] : entry_->trail->point;
  }
  double time(std::size_t i) const { return point(i).time; }
  MapPoint position(std::size_t i) const { return mercator_unit(point(i).lat, point(i).lon); }
  // How many positions lie at or before t (their times ascend).
  std::size_t count_at_or_before(double t) const;

 private:
  const BoatTrackColours* entry_;
  const MapBoat* track_;
  std::size_t lead_ = 0;
  std::size_t size_ = 0;
};

// The styles of an entry's path positions, asked for in ascending order.
class PathStyles {
 public:
  PathStyles(const TrackColouring& colouring, const BoatTrackColours& entry, const ColouredPath& path);
  TrackStyle at(std::size_t i);

 private:
  const TrackColouring* colouring_;
  const BoatTrackColours* entry_;
  const ColouredPath* path_;
  TrackSamples::Cursor cursor_;
  struct ValueColour {
    double value;
    PackedColour colour;
  };
  std::optional<ValueColour> last_;
};

// The wind sample at time t between the track points around it (as interpolate_wind_record over
// the track points' samples).
WindSample track_sample_at(const BoatTrackColours& entry, const MapBoat& track, double t);

// The style of one sample by the colouring's rules (performance with a colour scale, else wind
// shift); grey for a performance colouring of a boat without a colour scale.
TrackStyle colouring_style(const TrackColouring& colouring, const std::optional<PerformanceColours>& colour_scale,
                           const WindSample& sample);
// Its parts: the rounded value the colour depends on alone (the metric's, or the shift in whole
// degrees), that value's colour, and the width.
double colouring_value(const TrackColouring& colouring, const WindSample& sample);
PackedColour colouring_colour(const TrackColouring& colouring, const std::optional<PerformanceColours>& colour_scale,
                              double value);
float colouring_width(const TrackColouring& colouring, const WindSample& sample);

}  // namespace present
