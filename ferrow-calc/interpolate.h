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
std::optional<double> interpolate_at(const ValueSeries& series, double t, bool limited, double max_gap_ms,
                                     std::atomic<std::size_t>& cursor);

}  // namespace ferrow
