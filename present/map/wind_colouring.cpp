/*
 * Turns wind samples into a track's look. The signed shift of a TWD sample against a reference
 * direction, optionally flipped by tack, is coloured from the wind-shift ramp, and a width metric
 * sets the stroke width. The legend's scale is the 95th percentile of absolute shifts. Channel
 * checks decide whether a boat can be coloured at all and which metric sets the width. A series is
 * aligned to base times, and wind records are interpolated between their two neighbours. The angle
 * helpers in the anonymous namespace serve both the shift and the scale.
 */
#include "present/map/wind_colouring.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace present {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* WIDTH_CHANNELS[] = {"TWS", "BoatSpeed", "SOG"};

// a - b brought into [-180, 180).
double signed_difference(double a, double b) {
  const double d = a - b;
  // Magnitudes of 360 or more, and NaN (the comparison fails for it), take the remainder path. For
  // example, d = 725 gives fmod 5, then 545 mod 360 = 185, minus 180 = 5. NaN stays NaN.
  if (!(std::fabs(d) < 360.0)) return std::fmod(std::fmod(d, 360.0) + 540.0, 360.0) - 180.0;
  // The same without the remainder calls, which a scale over a day's samples spends most of
  // its time in: the inner one leaves d as it is, and the outer one subtracts 360 or 720 from
  // a number within a factor two of it, which is exact.
  double x = d + 540.0;
  if (x >= 720.0) {
    x -= 720.0;
  } else if (x >= 360.0) {
    x -= 360.0;
  }
  return x - 180.0;
}

bool resolves(const std::vector<std::string>& channel_names, const char* channel) {
  // True when any channel of the named metric resolves against the boat's names.
  return resolve_channel_name(channel_names, Metric::for_channel(channel).channels).has_value();
}

// Linear when both ends are finite, else the finite one, else NaN.
double blend_finite(double a, double b, double f) {
  if (std::isfinite(a) && std::isfinite(b)) return a + (b - a) * f;
  if (std::isfinite(a)) return a;
  if (std::isfinite(b)) return b;
  return NaN;
}

// Takes the shorter arc and normalises into [0, 360). For example, a = 350, b = 10, f = 0.5: d =
// -340 + 360 = 20, and r = 360, which becomes 0.
double blend_direction(double a, double b, double f) {
  if (std::isfinite(a) && std::isfinite(b)) {
    double d = std::fmod(b - a, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    double r = std::fmod(a + d * f, 360.0);
    if (r < 0) r += 360;
    return r;
  }
  return blend_finite(a, b, f);
}

}  // namespace

PackedColour wind_shift_colour(double shift) {
  if (!std::isfinite(shift)) return MISSING_VALUE_GREY;
  return ColourRamp::colour_at(WIND_SHIFT_RAMP, shift);
}

TrackStyle wind_shift_style(double twd, double twa, double width_value, double reference, bool split_by_tack,
                            const std::optional<TrackColourRange>& width_range) {
  return {wind_shift_colour(wind_shift_degrees(twd, twa, reference, split_by_tack)),
          wind_shift_width(width_value, width_range)};
}

double wind_shift_degrees(double twd, double twa, double reference, bool split_by_tack) {
  // Rounded to whole degrees; NaN when the sample or the reference is not finite.
  double shift = std::isfinite(twd) && std::isfinite(reference) ? std::round(signed_difference(twd, reference)) : NaN;
  if (split_by_tack) {
    if (!std::isfinite(twa)) {
      shift = NaN;
    } else if (twa > 90 || (twa > -90 && twa < 0)) {
      shift = -shift;  // downwind on starboard or upwind on port
    }
  }
  return shift;
}

float wind_shift_width(double width_value, const std::optional<TrackColourRange>& width_range) {
  // Without a range every point gets the fixed width 4.
  return width_range ? track_width_for(*width_range, width_value) : 4.0f;
}

double wind_shift_scale(std::span<const double> twd_samples, double reference) {
  // With no reference or no samples the scale is 1.
  if (!std::isfinite(reference) || twd_samples.empty()) return 1;
  std::vector<double> shifts;
  shifts.reserve(twd_samples.size());
  // Non-finite samples count as a zero shift, so they pull the percentile down rather than being
  // dropped. The sign is discarded, so the argument order does not matter.
  for (double twd : twd_samples) shifts.push_back(std::isfinite(twd) ? std::fabs(signed_difference(reference, twd)) : 0.0);
  // For example, a 95th percentile of 3.2 gives 4; all-zero shifts give 1.
  return std::max(std::ceil(percentile_selected(shifts, 0.95)), 1.0);
}

bool boat_has_wind_channels(const std::vector<std::string>& channel_names, bool need_twa) {
  return resolves(channel_names, "TWD") && (!need_twa || resolves(channel_names, "TWA"));
}

std::optional<Metric> wind_width_metric(const std::vector<std::string>& channel_names) {
  // The array's order is the preference: TWS wins over BoatSpeed, which wins over SOG.
  for (const char* channel : WIDTH_CHANNELS) {
    if (resolves(channel_names, channel)) return Metric::for_channel(channel);
  }
  return std::nullopt;
}

std::optional<std::string> wind_colouring_unavailable_reason(bool boat_selected,
                                                             const std::vector<std::string>* channel_names) {
  // Checks run in this order, and the first failing one is the reason given.
  if (!boat_selected) return "No boat is selected, so there is no wind to colour a track by.";
  if (!channel_names) return "The primary boat has no channels in this document.";
  if (!resolves(*channel_names, "TWD")) {
    return "The primary boat has no TWD channel, so there is no wind direction to colour the track by.";
  }
  if (!wind_width_metric(*channel_names)) {
    return fmt::format("The primary boat has none of {}, so there is nothing to set the track width from.",
                       fmt::join(WIDTH_CHANNELS, ", "));
  }
  return std::nullopt;
}

std::vector<double> align_to_times(std::span<const double> base_times, const datasource::ColumnSlice& times,
                                   const datasource::ColumnSlice& values) {
  // Every base time starts as NaN and is overwritten only where a sample aligns.
  std::vector<double> out(base_times.size(), NaN);
  for_each_aligned(base_times, times, values, [&](size_t i, double v) { out[i] = v; });
  return out;
}

WindSample interpolate_wind_record(std::span<const double> times, std::span<const WindSample> samples, double t) {
  // Uses the shorter of the two lists, so extra times or samples are ignored.
  const size_t n = std::min(times.size(), samples.size());
  if (n == 0 || std::isnan(t)) return {NaN, NaN, NaN, NaN};
  // Outside the recorded span the end sample is returned as is, with no extrapolation.
  if (t < times[0]) return samples[0];
  if (t >= times[n - 1]) return samples[n - 1];
  // upper_bound finds the first time above t. With times[0] <= t < times[n-1], i lies in [1, n-1].
  // For example, times {0, 10, 20} and t = 15 give i = 2 and f = 0.5.
  const size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.begin() + n, t) - times.begin());
  const double t0 = times[i - 1], t1 = times[i];
  const WindSample& a = samples[i - 1];
  const WindSample& b = samples[i];
  // Equal neighbour times would divide by zero, so the earlier sample is taken.
  if (t1 - t0 <= 0) return a;
  const double f = (t - t0) / (t1 - t0);
  return {blend_direction(a.twd, b.twd, f), blend_finite(a.twa, b.twa, f), blend_finite(a.width_value, b.width_value, f),
          blend_finite(a.metric_value, b.metric_value, f)};
}

}  // namespace present
