#include "present/sampling/value_sampling.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "present/ascii.h"
#include "present/clamp.h"

namespace present {
namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// Rows of the index that also have a value in the column.
std::size_t row_count(const ColumnSlice& index, const ColumnSlice& column) {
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
  return window > 0 && std::isfinite(window) ? window : kDefaultDampingWindow;
}

struct Sums {
  double a = 0;  // value sum, or sine sum for angles
  double b = 0;  // cosine sum for angles
  std::size_t count = 0;

  void add(double v, AngleKind kind) {
    if (std::isnan(v)) return;
    if (kind == AngleKind::Linear) {
      a += v;
    } else {
      a += std::sin(v * kDegToRad);
      b += std::cos(v * kDegToRad);
    }
    ++count;
  }
};

std::optional<double> mean_of(double a, double b, std::size_t count, AngleKind kind) {
  if (count == 0) return std::nullopt;
  if (kind == AngleKind::Linear) return a / static_cast<double>(count);
  return wrap_angle(std::atan2(a, b) * kRadToDeg, kind);
}

std::string window_text(double s) {
  if (!(s > 0)) s = 0;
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
  return {Damped{clamp_between(secs, 0.1, 3600.0)}};
}

AngleKind angle_kind_of_channel(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kDirections{
      "cog", "twd", "heading", "cog_mag", "cog_true", "headingmag", "heading_mag", "heading_true", "CurrentDirection"};
  static constexpr std::array<std::string_view, 6> kSigned{"twa", "awa", "heel", "trim", "trimtab", "rudder"};
  for (std::string_view d : kDirections) {
    if (ascii_equal_ignore_case(d, name)) return AngleKind::Direction;
  }
  for (std::string_view s : kSigned) {
    if (ascii_equal_ignore_case(s, name)) return AngleKind::SignedAngle;
  }
  return AngleKind::Linear;
}

double wrap_angle(double a, AngleKind kind) {
  switch (kind) {
    case AngleKind::Direction: {
      double r = std::fmod(a, 360.0);
      return r < 0 ? r + 360.0 : r;
    }
    case AngleKind::SignedAngle: {
      double r = std::fmod(a + 180.0, 360.0);
      if (r < 0) r += 360.0;
      return r - 180.0;
    }
    case AngleKind::Linear:
      break;
  }
  return a;
}

std::optional<double> sample_interpolated(const ColumnSlice& index, const ColumnSlice& column, double t,
                                          AngleKind kind) {
  const std::size_t rows = row_count(index, column);
  if (before_data(index, rows, t)) return std::nullopt;
  const std::size_t after_first = upper_row(index, rows, t);
  const std::size_t i = after_first - 1;  // the last row at or before t
  if (index[i] == t && !std::isnan(column[i])) return column[i];

  std::optional<std::size_t> before;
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
  if (gap > kInterpolationReach) return std::nullopt;
  const double f = (t - tb) / gap;
  const double vb = column[*before], va = column[*after];
  if (kind == AngleKind::Linear) return vb * (1 - f) + va * f;
  const double y = f * std::sin(va * kDegToRad) + (1 - f) * std::sin(vb * kDegToRad);
  const double x = f * std::cos(va * kDegToRad) + (1 - f) * std::cos(vb * kDegToRad);
  return wrap_angle(std::atan2(y, x) * kRadToDeg, kind);
}

std::optional<double> sample_damped(const ColumnSlice& index, const ColumnSlice& column, double t, double window,
                                    AngleKind kind) {
  const double w = effective_window(window);
  const std::size_t rows = row_count(index, column);
  if (before_data(index, rows, t)) return std::nullopt;
  const std::size_t first = lower_row(index, rows, t - w);
  const std::size_t end = upper_row(index, rows, t);
  if (first >= end) return std::nullopt;
  Sums sums;
  for (double v : column.range(first, end)) sums.add(v, kind);
  return mean_of(sums.a, sums.b, sums.count, kind);
}

std::vector<std::optional<double>> damped_series(const ColumnSlice& index, const ColumnSlice& column,
                                                 std::size_t first_row, std::size_t end_row, double window,
                                                 AngleKind kind) {
  const std::size_t rows = index.size();
  if (column.size() != rows || !(first_row < end_row) || end_row > rows) return {};
  const double w = effective_window(window);
  const std::size_t lo = lower_row(index, rows, index[first_row] - w);
  const std::size_t hi = upper_row(index, rows, index[end_row - 1]);

  // totals[j] sums rows lo .. lo + j - 1.
  std::vector<Sums> totals(hi - lo + 1);
  for (std::size_t r = lo; r < hi; ++r) {
    totals[r - lo + 1] = totals[r - lo];
    totals[r - lo + 1].add(column[r], kind);
  }

  std::vector<std::optional<double>> out;
  out.reserve(end_row - first_row);
  std::size_t a = lo, b = lo;
  for (std::size_t k = first_row; k < end_row; ++k) {
    const double tk = index[k];
    while (a < hi && index[a] < tk - w) ++a;
    while (b < hi && !(tk < index[b])) ++b;
    const Sums& upper = totals[b - lo];
    const Sums& lower = totals[std::min(a, b) - lo];
    std::optional<double> v =
        mean_of(upper.a - lower.a, upper.b - lower.b, upper.count - lower.count, kind);
    if (v && !std::isfinite(*v)) v = sample_damped(index, column, tk, w, kind);
    out.push_back(v);
  }
  return out;
}

std::optional<double> sample_last(const ColumnSlice& index, const ColumnSlice& column, double t) {
  const std::size_t rows = row_count(index, column);
  if (before_data(index, rows, t)) return std::nullopt;
  const std::size_t i = upper_row(index, rows, t) - 1;
  const std::size_t oldest = i - std::min(i, kLastLookBack);
  for (std::size_t r = i + 1; r-- > oldest;) {
    if (!std::isnan(column[r])) return column[r];
  }
  return std::nullopt;
}

std::optional<double> sample_value(const ValueSampling& sampling, const ColumnSlice& index,
                                   const ColumnSlice& column, double t, AngleKind kind) {
  if (std::holds_alternative<ValueSampling::Interpolated>(sampling.mode)) {
    return sample_interpolated(index, column, t, kind);
  }
  if (const auto* damped = std::get_if<ValueSampling::Damped>(&sampling.mode)) {
    return sample_damped(index, column, t, damped->secs, kind);
  }
  return sample_last(index, column, t);
}

}  // namespace present
