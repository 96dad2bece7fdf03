#pragma once
// Colouring map tracks by how fast the boat sailed: which channel supplies the value (percent of
// target or polar on a fixed ramp, else a raw speed on a scale built from the samples) and which
// the width, the colour of a value, the legend's values and the messages shown when a track
// cannot be coloured.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "present/layout/pane_options.h"
#include "present/map/analysis_boats.h"
#include "present/map/colour.h"

namespace present {

inline constexpr size_t PERFORMANCE_METRIC_COUNT = 7;

std::string_view performance_metric_name(PerformanceMetric kind);
std::optional<PerformanceMetric> performance_metric_from_name(std::string_view name);
// The data channel a kind reads.
std::string_view performance_channel(PerformanceMetric kind);
// Percent kinds use the fixed ramp; the others a scale from the samples.
bool is_percent_kind(PerformanceMetric kind);

struct ResolvedPerformance {
  std::string channel;  // as the boat spells it
  PerformanceMetric kind;
  bool operator==(const ResolvedPerformance&) const = default;
};

// The first kind, from the selected one to the last, whose channel the boat has.
std::optional<ResolvedPerformance> resolve_performance_kind(const std::vector<std::string>& channel_names,
                                                            PerformanceMetric selected);
bool has_performance_channel(const std::vector<std::string>& channel_names, PerformanceMetric kind);

struct TrackWidthChannel {
  std::string channel;
  bool make_absolute = false;
  bool operator==(const TrackWidthChannel&) const = default;
};
// "TWA_Abs" as it is, else "TWA" made absolute.
std::optional<TrackWidthChannel> track_width_channel(const std::vector<std::string>& channel_names);

struct PerformanceScale {
  bool has_range = false;
  double low = 0;
  double middle = 0;
  double high = 0;
  bool operator==(const PerformanceScale&) const = default;
};

// Light shade, the track colour itself and its dark shade.
struct PerformanceColours {
  PackedColour light;
  PackedColour base;
  PackedColour dark;
  bool operator==(const PerformanceColours&) const = default;
};

// The scale over the samples of the resolved channel, in any order. Values that are not finite
// are left out; a scale whose ends coincide is centred on its value, one either side.
PerformanceScale performance_colour_range(std::vector<double> samples, PerformanceMetric kind);
PerformanceColours performance_colour(PackedColour track_colour);
PackedColour performance_scale_colour(const PerformanceScale& scale, double value, const PerformanceColours& colours);
// The value rounded first (to a whole percent, or to 0.1 on a sample scale), halves upward.
PackedColour performance_scale_colour_rounded(const PerformanceScale& scale, double value,
                                              const PerformanceColours& colours);
// That rounding alone: equal rounded values have equal colours.
double performance_colour_value(const PerformanceScale& scale, double value);
// The colour a fraction f of the way from a to b, blended in CIE L*a*b* (D50 white).
PackedColour blend_lab(PackedColour a, PackedColour b, double f);

std::vector<double> performance_legend_ticks(const PerformanceScale& scale);
// Multiples of a nice step between a and b (descending when a > b).
std::vector<double> evenly_spaced_ticks(double a, double b, int count);
double percentile_of_sorted(std::span<const double> sorted, double p);

// Messages for a boat's channel names; none when the track can be coloured.
std::optional<std::string> performance_missing_message(const std::vector<std::string>& channel_names,
                                                       bool width_wanted);
// `channel_names` is the primary boat's list, null when that boat is not among the analysed boats.
std::optional<std::string> performance_reason_for_boat(const std::optional<std::string>& primary_key,
                                                       const std::vector<std::string>* channel_names,
                                                       bool width_wanted);

// The same questions asked of the analysed boats by key.
template <class Boats>
std::optional<ResolvedPerformance> resolve_performance_channel(const Boats& boats, std::string_view key,
                                                               PerformanceMetric selected) {
  const auto* names = channel_names_of(boats, key);
  return names ? resolve_performance_kind(*names, selected) : std::nullopt;
}

template <class Boats>
bool boat_has_performance_metric(const Boats& boats, std::string_view key, PerformanceMetric kind) {
  const auto* names = channel_names_of(boats, key);
  return names && has_performance_channel(*names, kind);
}

template <class Boats>
std::optional<TrackWidthChannel> resolve_track_width_channel(const Boats& boats, std::string_view key) {
  const auto* names = channel_names_of(boats, key);
  return names ? track_width_channel(*names) : std::nullopt;
}

template <class Boats>
std::optional<std::string> performance_unavailable_reason(const Boats& boats,
                                                          const std::optional<std::string>& primary_key,
                                                          bool width_wanted) {
  return performance_reason_for_boat(primary_key, primary_key ? channel_names_of(boats, *primary_key) : nullptr,
                                        width_wanted);
}

}  // namespace present
