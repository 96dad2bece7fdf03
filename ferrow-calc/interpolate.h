#pragma once
// Linear interpolation of a sampled series at a time between its samples.

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

namespace ferrow {

struct ValueSeries {
  std::vector<double> times;                 // milliseconds, ascending
  std::vector<std::optional<double>> values;  // one per time
};

// The series' value at t, interpolated between the nearest samples with values on either side.
// With `limited`, no sample further than max_gap_ms from t on either side takes part and the two
// samples may not be more than max_gap_ms apart. None before the first sample and at or after
// the last one (unless t is exactly a sample's time).
std::optional<double> interpolate_at(const ValueSeries& series, double t, bool limited, double max_gap_ms);

// The same, for callers that ask at ascending times: `cursor` remembers where the last answer
// was found so the next one usually costs no search. Any cursor value gives the same answer,
// and several threads may share one.
std::optional<double> interpolate_at_cursor(const ValueSeries& series, double t, bool limited, double max_gap_ms,
                                            std::atomic<std::size_t>& cursor);

inline std::optional<double> interpolate_at(const ValueSeries& series, double t, bool limited, double max_gap_ms,
                                            std::atomic<std::size_t>& cursor) {
  // The common case of series logged at the same instants, asked row after row: t is the time
  // of the sample after the last one found, and that sample has a value.
  const std::size_t k = cursor.load(std::memory_order_relaxed);
  const std::size_t n = series.times.size();
  if (k < n && series.times[k] == t && series.values[k] && (k + 1 == n || series.times[k + 1] > t)) {
    cursor.store(k + 1, std::memory_order_relaxed);
    return series.values[k];
  }
  return interpolate_at_cursor(series, t, limited, max_gap_ms, cursor);
}

}  // namespace ferrow
