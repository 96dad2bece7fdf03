/*
 * Turns hue, saturation and lightness into packed RGB and reads colours off ramps of stops. A
 * value at or beyond either end takes that end stop's colour. A value between two stops blends hue
 * the shorter way round the circle and blends saturation and lightness linearly. Every ramp colour
 * then passes through hsl_to_rgb and channel_byte.
 */
#include "present/map/colour.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace present {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One 0..1 channel as a byte, saturating; NaN gives 0.
std::uint8_t channel_byte(double v) {
  if (std::isnan(v)) return 0;
  // Example: v = 0.5 gives round(127.5) = 128; values outside 0..1 saturate at 0 or 255.
  return static_cast<std::uint8_t>(std::clamp(std::round(255.0 * v), 0.0, 255.0));
}

// Linear step from a to c; when the step is zero or not a number, a (or c when a is NaN).
double blend(double a, double c, double f) {
  const double d = c - a;
  if (std::isfinite(d) && d != 0) return a + d * f;
  return std::isnan(a) ? c : a;
}

}  // namespace

const ColourStop WIND_SHIFT_RAMP[7] = {
    {-30, 4.225352112676056, 1.0, 0.1392156862745098},
    {-15, 0.4477611940298498, 0.7203791469194313, 0.36470588235294116},
    {-5, 0.0, 0.7567567567567574, 0.7098039215686275},
    {0, NaN, 0.0, 0.8666666666666667},
    {5, 105.3846153846154, 0.7155963302752296, 0.5725490196078431},
    {15, 105.58823529411765, 0.5361930294906166, 0.3803921568627451},
    {30, 105.88235294117646, 0.5314009661835747, 0.12549019607843137},
};

// At or above the last stop, the NaN hue and saturation with lightness 0 give black, because
// hsl_to_rgb turns a NaN hue into hue 0 with saturation 0. Between 105 and 115, the NaN neighbour
// leaves hue 120 and saturation 1 as they are.
const ColourStop TARGET_PERCENT_RAMP[7] = {
    {80, 0, 1, 0.2725490196078431},
    {90, 0, 1, 0.5},
    {95, 38.82352941176471, 1, 0.5},
    {97.5, 60, 1, 0.5},
    {100, 120, 1, 0.25098039215686274},
    {105, 120, 1, 0.19607843137254902},
    {115, NaN, NaN, 0},
};

PackedColour hsl_to_rgb(double hue, double saturation, double lightness) {
  if (std::isnan(hue)) {
    hue = 0;
    saturation = 0;
  } else {
    hue = std::fmod(hue, 360.0);
    if (hue < 0) hue += 360.0;
    if (std::isnan(saturation)) saturation = 0;
  }
  const double l = lightness;
  // q and p are the highest and lowest channel levels. Example: hue 0, saturation 1 and lightness
  // 0.5 give q = 1 and p = 0. Red is read at 120 and takes q, green at 0 and blue at 240 take p,
  // so the result is 255, 0, 0.
  const double q = l + saturation * std::min(l, 1 - l);
  const double p = 2 * l - q;
  auto channel = [&](double h) {
    if (h < 60) return p + (q - p) * h / 60;
    if (h < 180) return q;
    if (h < 240) return p + (q - p) * (240 - h) / 60;
    return p;
  };
  double hr = hue + 120;
  if (hr >= 360) hr -= 360;
  double hb = hue - 120;
  if (hb < 0) hb += 360;
  return pack_rgb(channel_byte(channel(hr)), channel_byte(channel(hue)), channel_byte(channel(hb)));
}

PackedColour ColourRamp::colour_at(std::span<const ColourStop> stops, double value) {
  const ColourStop& first = stops.front();
  const ColourStop& last = stops.back();
  if (value <= first.value) return hsl_to_rgb(first.hue, first.saturation, first.lightness);
  if (value >= last.value) return hsl_to_rgb(last.hue, last.saturation, last.lightness);
  for (size_t k = 0; k + 1 < stops.size(); ++k) {
    const ColourStop& a = stops[k];
    const ColourStop& c = stops[k + 1];
    if (!(a.value <= value && value <= c.value)) continue;
    const double f = c.value == a.value ? 0.5 : (value - a.value) / (c.value - a.value);
    double d = c.hue - a.hue;
    double hue;
    if (std::isfinite(d) && d != 0) {
      // Example: hues 350 and 10 give d = −340, which becomes 20, so halfway lands on 360, wrapped
      // to 0, rather than on 180.
      if (std::fabs(d) > 180) d -= std::round(d / 360) * 360;  // the shorter way round
      hue = a.hue + d * f;
    } else {
      hue = std::isnan(a.hue) ? c.hue : a.hue;
    }
    return hsl_to_rgb(hue, blend(a.saturation, c.saturation, f), blend(a.lightness, c.lightness, f));
  }
  return MISSING_VALUE_GREY;  // NaN lies between no stops
}

}  // namespace present
