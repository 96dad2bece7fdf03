#include "present/map/track_samples.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace present {
namespace {

// The first row from `from` whose time is not below `time` (the rows' times ascending).
std::size_t first_row_from(const datasource::ColumnSlice& times, std::size_t n, std::size_t from, double time) {
  // Points asked in order mostly lie a few rows on: a short walk. A thinned track skips tens
  // of rows between the points it keeps: steps that double from there bound the row near
  // `from`, where halving finds it, instead of halving the rest of the series, whose first
  // probes each land far off in memory.
  constexpr std::size_t kWalk = 8;
  for (std::size_t k = 0; k < kWalk; ++k, ++from) {
    if (from >= n || !(times[from] < time)) return from;
  }
  std::size_t lo = from, hi = from, step = 1;
  while (hi < n && times[hi] < time) {
    lo = hi + 1;
    hi = lo + step;
    step *= 2;
  }
  hi = std::min(hi, n);
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (times[mid] < time) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

std::size_t series_rows(const HeldMetricWindow& held) {
  return std::min(held.rows.times.size(), held.rows.values.size());
}

WindSample no_sample() {
  const double nan = std::nan("");
  return {nan, nan, nan, nan};
}

}  // namespace

void TrackSamples::add(std::optional<HeldMetricWindow> held, double WindSample::*field, bool absolute) {
  if (held) series_.push_back({std::move(*held), field, absolute});
}

// As for_each_aligned: the series row within half a millisecond of the time, if any.
void TrackSamples::put(const Series& s, std::size_t row, double time, WindSample& out) {
  if (row < series_rows(s.held) && s.held.rows.times[row] <= time + kAlignTolerance) {
    const double v = s.held.rows.values[row];
    out.*s.field = s.absolute ? std::fabs(v) : v;
  }
}

WindSample TrackSamples::at(double time) const {
  WindSample out = no_sample();
  for (const Series& s : series_) {
    put(s, first_row_from(s.held.rows.times, series_rows(s.held), 0, time - kAlignTolerance), time, out);
  }
  return out;
}

TrackSamples::Cursor::Cursor(const TrackSamples& samples)
    : samples_(&samples), rows_(samples.series_.size(), 0), same_rows_as_(samples.series_.size()) {
  // Series of one boat mostly read the same rows of its time index: those follow the first
  // of them rather than search again.
  for (std::size_t k = 0; k < same_rows_as_.size(); ++k) {
    same_rows_as_[k] = k;
    const HeldMetricWindow& held = samples.series_[k].held;
    for (std::size_t j = 0; j < k; ++j) {
      const HeldMetricWindow& other = samples.series_[j].held;
      if (other.rows.times.data() == held.rows.times.data() && other.rows.times.type() == held.rows.times.type() &&
          series_rows(other) == series_rows(held)) {
        same_rows_as_[k] = j;
        break;
      }
    }
  }
}

WindSample TrackSamples::Cursor::at(double time) {
  WindSample out = no_sample();
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    const Series& s = samples_->series_[k];
    const std::size_t same = same_rows_as_[k];
    rows_[k] = same < k ? rows_[same]
                        : first_row_from(s.held.rows.times, series_rows(s.held), rows_[k], time - kAlignTolerance);
    put(s, rows_[k], time, out);
  }
  return out;
}

}  // namespace present
