/*
 * Linear interpolation over a ValueSeries. Both public entry points first find k, the number of
 * samples at or before t: one by binary search, the other by testing a hinted index first. They
 * pass k to interpolate_from, which walks back from k-1 and forward from k to the nearest samples
 * that have values and blends them by time. With `limited`, each walk stops as soon as it reaches
 * a sample more than max_gap from t. The cursor entry point stores k back into the cursor, so the
 * next query at a later time tries that index first.
 */
#include "ferrow-calc/interpolate.h"

#include <algorithm>

namespace ferrow {
namespace {

// The number of samples whose time is <= t.
std::size_t count_not_after(const std::vector<double>& times, double t) {
  // upper_bound finds the first time greater than t, so its offset is the count; for times {0,
  // 1000, 2000} and t = 1000 it is 2.
  return static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
}

// count_not_after, first trying the hinted index and the one after it.
std::size_t count_not_after(const std::vector<double>& times, double t, std::size_t hint) {
  const std::size_t n = times.size();
  for (std::size_t k = hint; k <= n && k <= hint + 1; ++k) {
    // k is the answer when sample k-1 is not after t and sample k is after it. For times {0, 1000,
    // 2000, 3000}, t = 2500 and hint 2, k = 2 fails because 2000 is not > 2500, and k = 3
    // succeeds.
    if ((k == 0 || times[k - 1] <= t) && (k == n || times[k] > t)) return k;
  }
  // Any hint that is neither the answer nor one short of it, including one past the end, falls
  // back to the full search, so the result does not depend on the hint.
  return count_not_after(times, t);
}

std::optional<double> interpolate_from(const ValueSeries& series, std::size_t k, double t, bool limited,
                                       double max_gap) {
  const auto& times = series.times;
  const auto& values = series.values;
  const std::size_t n = times.size();
  // k is 0 when t lies before the first sample.
  if (k == 0) return std::nullopt;
  // An exact hit returns before the k == n test below, which is what allows an answer at the last
  // sample.
  if (times[k - 1] == t && values[k - 1]) return values[k - 1];

  // The nearest earlier sample with a value.
  if (limited && times[k - 1] < t - max_gap) return std::nullopt;
  std::optional<std::size_t> before;
  // The `j-- > 0` form visits k-1 down to 0 without wrapping the unsigned index.
  for (std::size_t j = k; j-- > 0;) {
    if (values[j]) {
      before = j;
      break;
    }
    // Once a sample lies beyond max_gap before t, every earlier one does too, so the walk stops.
    if (limited && times[j] < t - max_gap) return std::nullopt;
  }
  // k == n means no sample lies after t.
  if (!before || k == n) return std::nullopt;

  // The nearest later sample with a value.
  if (limited && times[k] > t + max_gap) return std::nullopt;
  std::optional<std::size_t> after;
  for (std::size_t j = k; j < n; ++j) {
    if (values[j]) {
      after = j;
      break;
    }
    if (limited && times[j] > t + max_gap) return std::nullopt;
  }
  if (!after) return std::nullopt;

  const double ta = times[*before], a = *values[*before];
  const double tb = times[*after], b = *values[*after];
  // The two samples may each be close to t yet too far apart: with max_gap 1000, samples at 0 and
  // 1500 and t = 750, the result is none.
  if (limited && tb - ta > max_gap) return std::nullopt;
  // This avoids dividing by zero when equal times fall on both sides.
  if (tb == ta) return b;
  // With a = 10 at 0, b = 30 at 1000 and t = 250: 10·750/1000 + 30·250/1000 = 15.
  return a * (tb - t) / (tb - ta) + b * (t - ta) / (tb - ta);
}

}  // namespace

std::optional<double> interpolate_at(const ValueSeries& series, double t, bool limited, double max_gap_ms) {
  if (series.times.empty()) return std::nullopt;
  return interpolate_from(series, count_not_after(series.times, t), t, limited, max_gap_ms);
}

std::optional<double> interpolate_at_cursor(const ValueSeries& series, double t, bool limited, double max_gap_ms,
                                            std::atomic<std::size_t>& cursor) {
  if (series.times.empty()) return std::nullopt;
  const std::size_t k = count_not_after(series.times, t, cursor.load(std::memory_order_relaxed));
  // Relaxed order is enough because the cursor is only a hint: a stale or overwritten value costs
  // a search, not a wrong answer.
  cursor.store(k, std::memory_order_relaxed);
  return interpolate_from(series, k, t, limited, max_gap_ms);
}

}  // namespace ferrow
