/*
 * Samples a channel at a playhead time from a sorted time index and its value column, in one of
 * three modes: interpolated, last value or damped mean. Row lookups are binary searches over the
 * rows that both columns share. Damped means come from running sums when these cover the rows and
 * match the kind, and from a direct sum otherwise. damped_series walks a sliding window with two
 * cursors over a run of rows, and builds local sums when none fit. Labels and sanitizing keep the
 * damping window readable and within its range.
 */
#include "present/sampling/value_sampling.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "present/clamp.h"

namespace present {
namespace {

// Rows of the index that also have a value in the column.
std::size_t row_count(const ColumnSlice& index, const ColumnSlice& column) {
  // Extra rows in the longer of the two columns are ignored.
  return std::min(index.size(), column.size());
}

// First row whose time is at or after t.
std::size_t lower_row(const ColumnSlice& index, std::size_t rows, double t) {
  std::size_t lo = 0, hi = rows;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (index[mid] < t) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// First row whose time is later than t.
std::size_t upper_row(const ColumnSlice& index, std::size_t rows, double t) {
  std::size_t lo = 0, hi = rows;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    // Written as !(t < x) so that equal times count as at or before t: times 1, 2, 2, 3 with t = 2
    // give row 3.
    if (!(t < index[mid])) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// No rows, or t before the first one (NaN included).
bool before_data(const ColumnSlice& index, std::size_t rows, double t) { return rows == 0 || !(t >= index[0]); }

double effective_window(double window) {
  // A NaN, infinite, zero or negative window falls back to the default.
  return window > 0 && std::isfinite(window) ? window : kDefaultDampingWindow;
}

// The rows of the damped window ending at t: [first, end).
struct WindowRows {
  std::size_t first = 0;
  std::size_t end = 0;
};
std::optional<WindowRows> damped_rows(const ColumnSlice& index, std::size_t rows, double t, double w) {
  if (before_data(index, rows, t)) return std::nullopt;
  // Both ends are inclusive, [t - w, t]: times 0, 1, …, 10 with t = 5 and w = 2 give first 3 and
  // end 6.
  WindowRows r{lower_row(index, rows, t - w), upper_row(index, rows, t)};
  // Empty when no row's time falls inside the window, as after a gap in the data longer than w.
  if (r.first >= r.end) return std::nullopt;
  return r;
}

// The mean of the samples of rows [first, end), summed row by row.
std::optional<double> summed_mean(const ColumnSlice& column, std::size_t first, std::size_t end, AngleKind kind) {
  double a = 0, b = 0;
  std::size_t count = 0;
  for (double v : column.range(first, end)) {
    if (std::isnan(v)) continue;
    if (kind == AngleKind::Linear) {
      a += v;
    } else {
      a += std::sin(v * kDegToRad);
      b += std::cos(v * kDegToRad);
    }
    ++count;
  }
  return mean_from_sums(a, b, count, kind);
}

// The same from the running sums when they cover the rows. An infinite sample, or sums that
// overflowed, give a value that is not finite: the direct sum then says what the rows hold.
std::optional<double> mean_from_running_sums(const ColumnSlice& column, const RunningSums& sums, std::size_t first,
                                             std::size_t end) {
  if (sums.covers(first, end)) {
    std::optional<double> v = sums.mean(first, end);
    // Returns at once with no sample or with a finite mean; only a non-finite mean is recomputed
    // directly.
    if (!v || std::isfinite(*v)) return v;
  }
  return summed_mean(column, first, end, sums.kind());
}

std::string window_text(double s) {
  // Negated so that NaN also becomes 0.
  if (!(s > 0)) s = 0;
  // 2.5 gives "2.5 s", 30 gives "30 s", 120 gives "2 min" and 90 gives "1m30s".
  if (std::isinf(s) || s != std::floor(s)) return fmt::format("{:.1f} s", s);
  if (s < 60) return fmt::format("{:.0f} s", s);
  double m = std::floor(s / 60);
  double r = s - 60 * m;
  if (r == 0) return fmt::format("{:.0f} min", m);
  return fmt::format("{:.0f}m{:.0f}s", m, r);
}

}  // namespace

std::string ValueSampling::label() const {
  if (std::holds_alternative<Interpolated>(mode)) return "Interpolated";
  if (std::holds_alternative<Last>(mode)) return "Last value";
  return "Damped, " + window_text(std::get<Damped>(mode).secs);
}

ValueSampling ValueSampling::sanitized() const {
  const Damped* damped = std::get_if<Damped>(&mode);
  if (!damped) return *this;
  double secs = damped->secs;
  if (!(secs > 0) || !std::isfinite(secs)) return {Damped{kDefaultDampingWindow}};
  // A finite positive window is kept within 0.1 s to one hour: 0.05 becomes 0.1 and 7200 becomes
  // 3600.
  return {Damped{clamp_between(secs, 0.1, 3600.0)}};
}

std::optional<double> sample_interpolated(const ColumnSlice& index, const ColumnSlice& column, double t,
                                          AngleKind kind) {
  const std::size_t rows = row_count(index, column);
  if (before_data(index, rows, t)) return std::nullopt;
  const std::size_t after_first = upper_row(index, rows, t);
  // before_data ensures index[0] <= t, so after_first is at least 1 and i cannot wrap.
  const std::size_t i = after_first - 1;  // the last row at or before t
  // An exact hit with a sample is returned as it is, without interpolation.
  if (index[i] == t && !std::isnan(column[i])) return column[i];

  std::optional<std::size_t> before;
  // Walks back from i, i included, to the nearest sample, and gives up once the times fall more
  // than kInterpolationReach before t.
  for (std::size_t r = i + 1; r-- > 0;) {
    if (index[r] < t - kInterpolationReach) return std::nullopt;
    if (!std::isnan(column[r])) {
      before = r;
      break;
    }
  }
  if (!before) return std::nullopt;
  std::optional<std::size_t> after;
  for (std::size_t r = after_first; r < rows; ++r) {
    if (index[r] > t + kInterpolationReach) return std::nullopt;
    if (!std::isnan(column[r])) {
      after = r;
      break;
    }
  }
  if (!after) return std::nullopt;

  const double tb = index[*before], ta = index[*after];
  const double gap = ta - tb;
  // Each neighbour may lie within reach of t and still be up to twice the reach from the other,
  // which this rejects. ta is later than t and tb is at or before it, so the gap is positive.
  if (gap > kInterpolationReach) return std::nullopt;
  const double f = (t - tb) / gap;
  const double vb = column[*before], va = column[*after];
  // vb = 10 at time 0 and va = 20 at time 2, with t = 0.5, give f = 0.25 and 12.5.
  if (kind == AngleKind::Linear) return vb * (1 - f) + va * f;
  // Angles blend their unit vectors, so 350 and 10 halfway between give 0, not 180.
  const double y = f * std::sin(va * kDegToRad) + (1 - f) * std::sin(vb * kDegToRad);
  const double x = f * std::cos(va * kDegToRad) + (1 - f) * std::cos(vb * kDegToRad);
  return wrap_angle(std::atan2(y, x) * kRadToDeg, kind);
}

std::optional<double> sample_damped(const ColumnSlice& index, const ColumnSlice& column, double t, double window,
                                    AngleKind kind) {
  const std::optional<WindowRows> rows = damped_rows(index, row_count(index, column), t, effective_window(window));
  if (!rows) return std::nullopt;
  return summed_mean(column, rows->first, rows->end, kind);
}

std::optional<double> sample_damped(const ColumnSlice& index, const ColumnSlice& column, const RunningSums& sums,
                                    double t, double window) {
  const std::optional<WindowRows> rows = damped_rows(index, row_count(index, column), t, effective_window(window));
  if (!rows) return std::nullopt;
  return mean_from_running_sums(column, sums, rows->first, rows->end);
}

std::optional<double> mean_between(const ColumnSlice& index, const ColumnSlice& column, const RunningSums& sums,
                                   double t0, double t1) {
  const std::size_t rows = row_count(index, column);
  const std::size_t first = lower_row(index, rows, t0);
  const std::size_t end = upper_row(index, rows, t1);
  if (first >= end) return std::nullopt;
  return mean_from_running_sums(column, sums, first, end);
}

std::vector<std::optional<double>> damped_series(const ColumnSlice& index, const ColumnSlice& column,
                                                 std::size_t first_row, std::size_t end_row, double window,
                                                 AngleKind kind, const RunningSums* sums) {
  const std::size_t rows = index.size();
  // The run must be non-empty and within the index, with both columns of equal length; anything
  // else gives an empty series.
  if (column.size() != rows || !(first_row < end_row) || end_row > rows) return {};
  const double w = effective_window(window);
  // Rows [lo, hi) cover every window the run needs: from w before the first row's time to the last
  // row's time, with any later rows at that same time.
  const std::size_t lo = lower_row(index, rows, index[first_row] - w);
  const std::size_t hi = upper_row(index, rows, index[end_row - 1]);
  std::optional<RunningSums> local;
  // local lives to the end of the function, so pointing sums at it stays valid through the loop.
  if (!sums || sums->kind() != kind || !sums->covers(lo, hi)) sums = &local.emplace(column, kind, lo, hi);

  std::vector<std::optional<double>> out;
  out.reserve(end_row - first_row);
  std::size_t a = lo, b = lo;
  for (std::size_t k = first_row; k < end_row; ++k) {
    const double tk = index[k];
    while (a < hi && index[a] < tk - w) ++a;
    while (b < hi && !(tk < index[b])) ++b;
    out.push_back(mean_from_running_sums(column, *sums, std::min(a, b), b));
  }
  return out;
}

std::optional<double> sample_last(const ColumnSlice& index, const ColumnSlice& column, double t) {
  const std::size_t rows = row_count(index, column);
  if (before_data(index, rows, t)) return std::nullopt;
  const std::size_t i = upper_row(index, rows, t) - 1;
  // Looks back at most kLastLookBack rows before i; min keeps oldest at 0 near the start of the
  // data.
  const std::size_t oldest = i - std::min(i, kLastLookBack);
  // The r-- > oldest idiom runs r from i down to oldest without unsigned wrap-around.
  for (std::size_t r = i + 1; r-- > oldest;) {
    if (!std::isnan(column[r])) return column[r];
  }
  return std::nullopt;
}

std::optional<double> sample_value(const ValueSampling& sampling, const ColumnSlice& index,
                                   const ColumnSlice& column, double t, AngleKind kind, const RunningSums* sums) {
  if (std::holds_alternative<ValueSampling::Interpolated>(sampling.mode)) {
    return sample_interpolated(index, column, t, kind);
  }
  if (const auto* damped = std::get_if<ValueSampling::Damped>(&sampling.mode)) {
    // Running sums of a different kind would give means of the wrong kind, so the direct sum is
    // used instead.
    if (sums && sums->kind() == kind) return sample_damped(index, column, *sums, t, damped->secs);
    return sample_damped(index, column, t, damped->secs, kind);
  }
  return sample_last(index, column, t);
}

}  // namespace present
