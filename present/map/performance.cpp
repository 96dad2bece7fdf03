/*
 * Colours map tracks by a performance value. The KINDS table gives, per metric, a name and the
 * channel read, and its order drives both the fallback to later kinds and the split between
 * percent kinds and raw ones. Percent kinds use a fixed ramp. Raw ones get a scale from sample
 * quantiles rounded out to nice steps, and a value on it blends, in CIE L*a*b*, from a light shade
 * through the track colour to a dark shade made by changing HSL lightness. Legend ticks and the
 * messages for tracks that cannot be coloured come from the same resolution of channel names.
 */
#include "present/map/performance.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "present/map/colour_scale.h"
#include "present/map/map_data.h"

namespace present {
namespace {

// Caps the passes that round the scale's ends out to a nice step.
constexpr int TICK_ROUNDING_PASSES = 10;
// A nice step gives at most a few values per one asked for; this only bounds the loop.
constexpr double MAX_TICKS = 1000;

// `name` is what performance_metric_from_name matches; `channel` is the data channel resolved
// against a boat's names.
struct KindInfo {
  std::string_view name;
  std::string_view channel;
};
// Indexed by the PerformanceMetric value, so it must follow that enum's order. The first three
// entries are the percent kinds, and resolution falls forward from the selected entry to later
// ones only.
constexpr KindInfo KINDS[PERFORMANCE_METRIC_COUNT] = {
    {"VmgPercOfTarget", "VMGPercOfTarget"},
    {"BoatSpeedPercOfTarget", "BoatSpeedPercOfTarget"},
    {"BoatSpeedPercOfPolar", "BoatSpeedPercOfPolar"},
    {"BoatSpeed", "BoatSpeed"},
    {"Sog", "SOG"},
    {"Vmg", "VMG"},
    {"Vmc", "VMC"},
};

// Resolves a single spelling, with no further aliases.
std::optional<std::string> resolve_one(const std::vector<std::string>& channel_names, std::string_view channel) {
  const std::string_view aliases[] = {channel};
  return resolve_channel_name(channel_names, aliases);
}

// D50 reference white.
constexpr double WHITE_X = 0.96422, WHITE_Z = 0.82521;
constexpr double LAB_EPSILON = 0.008856451679035631;  // (6/29)³
constexpr double LAB_KAPPA = 0.12841854934601665;     // 3 (6/29)²
constexpr double LAB_OFFSET = 0.13793103448275862;    // 4/29
constexpr double LAB_DELTA = 0.20689655172413793;     // 6/29

struct Lab {
  double l, a, b;
};

// Decodes an sRGB byte to a linear value in [0, 1].
double to_linear(std::uint8_t c) {
  const double s = c / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// A linear channel as an sRGB byte value, saturating; NaN gives 0.
double from_linear(double v) {
  if (std::isnan(v)) return 0;
  // The inverse of to_linear; values past [0, 1] are clamped after scaling to bytes.
  const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return std::clamp(std::round(s * 255), 0.0, 255.0);
}

// lab_f is the cube root above (6/29)³ and a straight line below it; lab_g undoes it on the other
// side of 6/29.
double lab_f(double t) { return t > LAB_EPSILON ? std::cbrt(t) : t / LAB_KAPPA + LAB_OFFSET; }
double lab_g(double t) { return t > LAB_DELTA ? t * t * t : (t - LAB_OFFSET) * LAB_KAPPA; }

Lab to_lab(PackedColour c) {
  const double r = to_linear(colour_red(c)), g = to_linear(colour_green(c)), b = to_linear(colour_blue(c));
  // The rows of y sum to 1, so white (255, 255, 255) gives y = 1, fy = 1 and L = 100.
  const double x = 0.4360747 * r + 0.3850649 * g + 0.1430804 * b;
  const double y = 0.2225045 * r + 0.7168786 * g + 0.0606169 * b;
  const double z = 0.0139322 * r + 0.0971045 * g + 0.7141733 * b;
  const double fy = lab_f(y);
  const double l = 116 * fy - 16;
  // The matrix rows do not sum to the white point exactly; greys stay neutral all the same.
  if (colour_red(c) == colour_green(c) && colour_green(c) == colour_blue(c)) return {l, 0, 0};
  return {l, 500 * (lab_f(x / WHITE_X) - fy), 200 * (fy - lab_f(z / WHITE_Z))};
}

PackedColour from_lab(const Lab& lab) {
  const double fy = (lab.l + 16) / 116;
  const double fx = fy + lab.a / 500, fz = fy - lab.b / 200;
  const double x = WHITE_X * lab_g(fx), y = lab_g(fy), z = WHITE_Z * lab_g(fz);
  // Back to linear channels; results out of gamut saturate in from_linear.
  const double r = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
  const double g = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
  const double b = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
  return pack_rgb(static_cast<std::uint8_t>(from_linear(r)), static_cast<std::uint8_t>(from_linear(g)),
                  static_cast<std::uint8_t>(from_linear(b)));
}

struct Hsl {
  double hue, saturation, lightness;
};

Hsl to_hsl(PackedColour c) {
  const double r = colour_red(c) / 255.0, g = colour_green(c) / 255.0, b = colour_blue(c) / 255.0;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  const double l = (hi + lo) / 2;
  // A grey has no hue (NaN) and saturation 0.
  if (hi == lo) return {std::nan(""), 0, l};
  const double d = hi - lo;
  const double s = l < 0.5 ? d / (hi + lo) : d / (2 - hi - lo);
  double h;
  // Pure red (255, 0, 0): hi = r and g − b = 0, so hue 0, lightness 0.5 and saturation 1/(1 + 0) =
  // 1.
  if (hi == r) {
    h = 60 * ((g - b) / d);
  } else if (hi == g) {
    h = 60 * ((b - r) / d + 2);
  } else {
    h = 60 * ((r - g) / d + 4);
  }
  if (h < 0) h += 360;
  return {h, s, l};
}

// Halves go upward: 2.5 becomes 3 and −2.5 becomes −2.
double round_half_up(double v) { return std::floor(v + 0.5); }

}  // namespace

std::string_view performance_metric_name(PerformanceMetric kind) { return KINDS[static_cast<size_t>(kind)].name; }

// A linear search by name; an unknown name gives none.
std::optional<PerformanceMetric> performance_metric_from_name(std::string_view name) {
  for (size_t k = 0; k < PERFORMANCE_METRIC_COUNT; ++k) {
    if (KINDS[k].name == name) return static_cast<PerformanceMetric>(k);
  }
  return std::nullopt;
}

std::string_view performance_channel(PerformanceMetric kind) { return KINDS[static_cast<size_t>(kind)].channel; }

bool is_percent_kind(PerformanceMetric kind) { return static_cast<size_t>(kind) <= 2; }

// Walks forward only: if BoatSpeed is selected and the boat has "SOG" but not "BoatSpeed", Sog is
// returned, and earlier kinds are never tried.
std::optional<ResolvedPerformance> resolve_performance_kind(const std::vector<std::string>& channel_names,
                                                            PerformanceMetric selected) {
  for (size_t k = static_cast<size_t>(selected); k < PERFORMANCE_METRIC_COUNT; ++k) {
    if (auto channel = resolve_one(channel_names, KINDS[k].channel)) {
      return ResolvedPerformance{std::move(*channel), static_cast<PerformanceMetric>(k)};
    }
  }
  return std::nullopt;
}

bool has_performance_channel(const std::vector<std::string>& channel_names, PerformanceMetric kind) {
  return resolve_one(channel_names, performance_channel(kind)).has_value();
}

// "TWA_Abs" is preferred; a plain "TWA" is flagged to be made absolute.
std::optional<TrackWidthChannel> track_width_channel(const std::vector<std::string>& channel_names) {
  if (auto channel = resolve_one(channel_names, "TWA_Abs")) return TrackWidthChannel{std::move(*channel), false};
  if (auto channel = resolve_one(channel_names, "TWA")) return TrackWidthChannel{std::move(*channel), true};
  return std::nullopt;
}

double percentile_of_sorted(std::span<const double> sorted, double p) { return percentile(sorted, p); }

PerformanceScale performance_colour_range(std::vector<double> samples, PerformanceMetric kind) {
  // Percent kinds return the default scale with no range, which sends colours to the fixed ramp.
  if (is_percent_kind(kind)) return {};
  std::erase_if(samples, [](double v) { return !std::isfinite(v); });
  if (samples.empty()) return {true, 0, 10, 20};
  const double p5 = percentile_selected(samples, 0.05), p80 = percentile_selected(samples, 0.8),
               p95 = percentile_selected(samples, 0.95);
  // The p5–p95 spread is padded by a tenth on each side, but never beyond the smallest or largest
  // sample: p5 = 4 and p95 = 14 give pad 1, so a low of 3 and a high of 15 if the samples reach
  // that far.
  const double pad = (p95 - p5) * 0.1;
  double low = std::max(p5 - pad, percentile_selected(samples, 0));
  double high = std::min(p95 + pad, percentile_selected(samples, 1));
  const double range = high - low;
  if (!std::isfinite(range) || range == 0) return {true, p80 - 1, p80, p80 + 1};
  double previous_step = 0;
  // Each pass rounds both ends out to a nice step of a tenth of the current range; widening can
  // change the step, so passes repeat until the step stops changing, turns invalid, or the cap is
  // reached.
  for (int pass = 0; pass < TICK_ROUNDING_PASSES; ++pass) {
    const NiceStep s = nice_step((high - low) / 10);
    if (!(s.step > 0) || !std::isfinite(s.step)) break;
    round_out_to_step(s, low, high);
    if (pass > 0 && s.step == previous_step) break;
    previous_step = s.step;
  }
  return {true, low, p80, high};
}

PerformanceColours performance_colour(PackedColour track_colour) {
  const Hsl hsl = to_hsl(track_colour);
  // Lightness is in [0, 1], so the power 0.1 lightens and 1.5 darkens: at 0.5 they give about 0.93
  // and 0.35.
  return {hsl_to_rgb(hsl.hue, hsl.saturation, std::pow(hsl.lightness, 0.1)), track_colour,
          hsl_to_rgb(hsl.hue, hsl.saturation, std::pow(hsl.lightness, 1.5))};
}

PackedColour blend_lab(PackedColour a, PackedColour b, double f) {
  const Lab x = to_lab(a), y = to_lab(b);
  // Each L*a*b* component is interpolated linearly; f = 0 gives a's colour again through the round
  // trip.
  return from_lab({x.l + (y.l - x.l) * f, x.a + (y.a - x.a) * f, x.b + (y.b - x.b) * f});
}

PackedColour performance_scale_colour(const PerformanceScale& scale, double value, const PerformanceColours& colours) {
  if (!std::isfinite(value)) return MISSING_VALUE_GREY;
  if (!scale.has_range) return ColourRamp::colour_at(TARGET_PERCENT_RAMP, value);
  // The value is clamped to the scale. On {2, 6, 10}, 8 lies halfway from the middle to the top,
  // so it blends base and dark at 0.5; equal ends give 0.5.
  const double v = std::min(std::max(value, scale.low), scale.high);
  auto fraction = [v](double from, double to) { return to == from ? 0.5 : (v - from) / (to - from); };
  if (v >= scale.middle) return blend_lab(colours.base, colours.dark, fraction(scale.middle, scale.high));
  return blend_lab(colours.light, colours.base, fraction(scale.low, scale.middle));
}

PackedColour performance_scale_colour_rounded(const PerformanceScale& scale, double value,
                                              const PerformanceColours& colours) {
  return performance_scale_colour(scale, performance_colour_value(scale, value), colours);
}

double performance_colour_value(const PerformanceScale& scale, double value) {
  if (!std::isfinite(value)) return value;
  // 7.25 on a sample scale becomes 72.5, then 73, then 7.3; on the percent ramp 97.5 becomes 98.
  // Non-finite values pass through unchanged.
  return scale.has_range ? round_half_up(value * 10) / 10 : round_half_up(value);
}

std::vector<double> evenly_spaced_ticks(double a, double b, int count) {
  if (!std::isfinite(a) || !std::isfinite(b)) return {};
  // Equal ends give that one value; non-finite ends give no ticks.
  if (a == b && count > 0) return {a};
  const double lo = std::min(a, b), hi = std::max(a, b);
  const NiceStep s = nice_step((hi - lo) / count);
  if (!(s.step > 0) || !std::isfinite(s.step)) return {};
  std::vector<double> ticks;
  // Steps below 1 count in their reciprocal so that the values are exact decimals.
  const bool reciprocal = s.exponent < 0;
  // Below a step of 1, tick j is j divided by k rather than j times the step, so the values come
  // out as exact decimals.
  const double k = reciprocal ? std::pow(10.0, -s.exponent) / s.factor : 0;
  auto value = [&](double j) { return reciprocal ? j / k : j * s.step; };
  // The nearest step counts to each end are moved inward when they fall outside [lo, hi].
  double first = std::round(reciprocal ? lo * k : lo / s.step);
  if (value(first) < lo) first += 1;
  double last = std::round(reciprocal ? hi * k : hi / s.step);
  if (value(last) > hi) last -= 1;
  // Counted in whole steps from the first, so that values too large to step by 1 still end.
  const double steps = last - first;
  // This counter k hides the reciprocal factor only by name: value() still reads the outer k it
  // captured. MAX_TICKS stops the loop when the step count is huge.
  for (double k = 0; k <= steps && k < MAX_TICKS; k += 1) ticks.push_back(value(first + k));
  if (a > b && ticks.size() > 1) std::reverse(ticks.begin(), ticks.end());
  return ticks;
}

std::vector<double> performance_legend_ticks(const PerformanceScale& scale) {
  // About four nice ticks across a sample scale; the percent ramp always shows 80 to 110 in tens.
  if (scale.has_range) return evenly_spaced_ticks(scale.low, scale.high, 4);
  return {80, 90, 100, 110};
}

std::optional<std::string> performance_missing_message(const std::vector<std::string>& channel_names,
                                                       bool width_wanted) {
  // Resolving from the first kind asks whether the boat has any performance channel at all.
  if (!resolve_performance_kind(channel_names, PerformanceMetric::VmgPercOfTarget)) {
    std::vector<std::string_view> channels;
    for (const KindInfo& k : KINDS) channels.push_back(k.channel);
    return fmt::format("The primary boat has none of {}, so there is no performance metric to colour the track by.",
                       fmt::join(channels, ", "));
  }
  // The width check runs only when a width is wanted and a metric exists.
  if (width_wanted && !track_width_channel(channel_names)) {
    return "The primary boat has no TWA channel, so there is no wind angle to set the track width from.";
  }
  return std::nullopt;
}

std::optional<std::string> performance_reason_for_boat(const std::optional<std::string>& primary_key,
                                                       const std::vector<std::string>* channel_names,
                                                       bool width_wanted) {
  // Checked in order: no selected boat, then a primary boat with no channel list, then its
  // channels.
  if (!primary_key) return "No boat is selected, so there is no track to colour.";
  if (!channel_names) return "The primary boat has no channels in this document.";
  return performance_missing_message(*channel_names, width_wanted);
}

}  // namespace present
