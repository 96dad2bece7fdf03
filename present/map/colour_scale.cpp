/*
 * Computes legend ranges for coloured tracks. nice_colour_range drops NaN samples, takes two
 * percentiles by selection and pads them. It then rounds the ends outward with nice_step and
 * round_out_to_step, pass after pass, until the step stops changing. track_width_for maps a value
 * within the chosen range to a pixel width.
 */
#include "present/map/colour_scale.h"

#include <algorithm>
#include <cmath>

namespace present {
namespace {

constexpr int ROUNDING_PASSES = 10;

}  // namespace

double percentile(std::span<const double> sorted, double p) {
  const size_t n = sorted.size();
  if (!(p > 0)) return sorted.front();  // NaN too
  if (p >= 1) return sorted.back();
  const double x = p * static_cast<double>(n);
  const double whole = std::floor(x);
  // Example: n = 4 and p = 0.3 give x = 1.2, so sorted[1]; p = 0.5 gives x = 2 exactly and, n
  // being even, the mean of sorted[1] and sorted[2]. Since p > 0, an exact x is at least 1, so i −
  // 1 stays in range.
  if (x != whole) return sorted[static_cast<size_t>(std::ceil(x)) - 1];
  const size_t i = static_cast<size_t>(whole);
  if (n % 2 == 0) return (sorted[i - 1] + sorted[i]) / 2;
  return sorted[i];
}

double percentile_selected(std::span<double> samples, double p) {
  const size_t n = samples.size();
  auto nth = [&](size_t k) {
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k), samples.end());
    return samples[k];
  };
  if (!(p > 0)) return *std::min_element(samples.begin(), samples.end());
  if (p >= 1) return *std::max_element(samples.begin(), samples.end());
  const double x = p * static_cast<double>(n);
  const double whole = std::floor(x);
  if (x != whole) return nth(static_cast<size_t>(std::ceil(x)) - 1);
  const size_t i = static_cast<size_t>(whole);
  if (n % 2 != 0) return nth(i);
  // Selecting row i leaves the rows below it before it: the largest of those is row i - 1.
  const double upper = nth(i);
  const double lower = *std::max_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(i));
  return (lower + upper) / 2;
}

NiceStep nice_step(double raw) {
  const double e = std::floor(std::log10(raw));
  const double r = raw / std::pow(10.0, e);
  double factor = 1;
  // The thresholds sit between the candidate factors. Example: raw 14.5 gives e = 1, r = 1.45,
  // factor 2 and step 20.
  if (r >= 7.0710678118654755) {
    factor = 10;
  } else if (r >= 3.1622776601683795) {
    factor = 5;
  } else if (r >= 1.4142135623730951) {
    factor = 2;
  }
  const double step = factor * std::pow(10.0, e);
  // Exponents outside int are unreachable for finite non-zero doubles; NaN and infinite
  // exponents come with a zero or NaN step, which callers stop at.
  const int exponent = std::isfinite(e) ? static_cast<int>(e) : 0;
  return {step, exponent, factor};
}

void round_out_to_step(const NiceStep& s, double& lo, double& hi) {
  if (s.exponent < 0) {
    // Example: step 0.05 has exponent −2 and factor 5, so k = 20, and lo = 0.33 becomes floor(6.6)
    // / 20 = 0.3.
    const double k = std::pow(10.0, -s.exponent) / s.factor;
    lo = std::floor(lo * k) / k;
    hi = std::ceil(hi * k) / k;
  } else {
    lo = std::floor(lo / s.step) * s.step;
    hi = std::ceil(hi / s.step) * s.step;
  }
}

std::optional<TrackColourRange> nice_colour_range(std::vector<double>& samples, double low_fraction,
                                                  double high_fraction, float missing_width) {
  // NaN samples move to the end so the span covers only values; std::partition need not keep the
  // samples' order.
  const auto first_nan = std::partition(samples.begin(), samples.end(), [](double v) { return !std::isnan(v); });
  const std::span<double> values(samples.data(), static_cast<size_t>(first_nan - samples.begin()));
  if (values.empty()) return std::nullopt;
  const double a = percentile_selected(values, low_fraction);
  const double b = percentile_selected(values, high_fraction);
  const double pad = (b - a) * 0.1;
  // The padding never reaches past the smallest or largest sample.
  const double lo0 = std::max(a - pad, percentile_selected(values, 0));
  const double hi0 = std::min(b + pad, percentile_selected(values, 1));
  TrackColourRange range{lo0, hi0, missing_width};
  if (!std::isfinite(lo0) || !std::isfinite(hi0)) return range;
  // The rounding works on ascending ends; the result keeps the order they came in.
  const bool reversed = lo0 > hi0;
  double lo = std::min(lo0, hi0), hi = std::max(lo0, hi0);
  auto rounded = [&] {
    range.lo = reversed ? hi : lo;
    range.hi = reversed ? lo : hi;
    return range;
  };
  double previous_step = 0;
  bool have_previous = false;
  // Worked example: ends 3.3 and 17.8 give step nice_step(1.45) = 2 and round to 2 and 18. The
  // next pass's step, nice_step(1.6), is 2 again, so 2..18 is returned.
  for (int pass = 0; pass < ROUNDING_PASSES; ++pass) {
    const NiceStep s = nice_step((hi - lo) / 10);
    if (s.step == 0 || std::isnan(s.step) || (have_previous && s.step == previous_step)) return rounded();
    round_out_to_step(s, lo, hi);
    previous_step = s.step;
    have_previous = true;
  }
  return range;  // no step repeated: the padded range unrounded
}

std::optional<TrackColourRange> colour_range_tight(std::vector<double>& samples) {
  // Tight spans the 15th to 85th percentiles and wide the 5th to 95th, each with its own width for
  // samples without a finite value.
  return nice_colour_range(samples, 0.15, 0.85, 3.0f);
}

std::optional<TrackColourRange> colour_range_wide(std::vector<double>& samples) {
  return nice_colour_range(samples, 0.05, 0.95, 4.0f);
}

float track_width_for(const TrackColourRange& range, double value) {
  if (!std::isfinite(value)) return range.missing_width;
  if (range.lo == range.hi) return 8.5f;
  // Example: for range 2..18, value 10 lies halfway and gives 2 + 6.5 = 8.5; values past either
  // end stay at 2 or 15.
  return static_cast<float>(2 + 13 * std::clamp((value - range.lo) / (range.hi - range.lo), 0.0, 1.0));
}

float track_width_or_default(const std::optional<TrackColourRange>& range, double value, float default_width) {
  // Without a range every sample, finite or not, takes default_width.
  return range ? track_width_for(*range, value) : default_width;
}

}  // namespace present
