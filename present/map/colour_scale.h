#pragma once
// Legend ranges of coloured tracks: percentiles of the sampled values, padded and rounded
// outward to nice steps, and the track width that a value gives within a range.

#include <optional>
#include <span>
#include <vector>

namespace present {

// The value at fraction p of ascending samples (at least one): the first for p <= 0, the last
// for p >= 1, the mean of the two middle samples where p falls exactly between them.
double percentile(std::span<const double> sorted, double p);
// The same of samples in any order (none NaN), found by selection rather than a full sort: the
// samples are reordered. A day of 10 Hz samples sorts in tens of milliseconds.
double percentile_selected(std::span<double> samples, double p);

// A step of 1, 2, 5 or 10 times a power of ten close to `raw`.
struct NiceStep {
  double step = 0;
  int exponent = 0;   // the power of ten
  double factor = 0;  // 1, 2, 5 or 10
};
NiceStep nice_step(double raw);
// lo rounded down and hi rounded up to multiples of the step; steps below 1 are worked through
// their reciprocal so that, say, 0.05 lands on exact decimals.
void round_out_to_step(const NiceStep& step, double& lo, double& hi);

struct TrackColourRange {
  double lo = 0;
  double hi = 0;
  float missing_width = 0;  // width of a sample without a finite value
  bool operator==(const TrackColourRange&) const = default;
};

// The range between the low and high percentiles, padded by a tenth and rounded to nice numbers;
// reorders the samples, NaN last. NaN samples are left out of the range. None without samples.
std::optional<TrackColourRange> nice_colour_range(std::vector<double>& samples, double low_fraction,
                                                  double high_fraction, float missing_width);
std::optional<TrackColourRange> colour_range_tight(std::vector<double>& samples);
std::optional<TrackColourRange> colour_range_wide(std::vector<double>& samples);

// Width in pixels: 2 to 15 along the range, 8.5 for a range of zero length.
float track_width_for(const TrackColourRange& range, double value);
float track_width_or_default(const std::optional<TrackColourRange>& range, double value, float default_width);

}  // namespace present
