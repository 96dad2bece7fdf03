#pragma once
// The value of one channel of one boat at a moment, by one of three modes: interpolated
// between the samples either side, averaged over a window ending at the moment (damped), or
// the last sample held. Angles wrap by their kind and average along the circle.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "datasource/colstore/column_store.h"
#include "present/sampling/angle_kind.h"
#include "present/sampling/running_sums.h"

namespace present {

inline constexpr double kInterpolationReach = 5.0;  // seconds either side of the moment
inline constexpr double kDefaultDampingWindow = 3.0;
inline constexpr std::size_t kLastLookBack = 32;  // rows searched back for a held value

struct ValueSampling {
  struct Interpolated {
    bool operator==(const Interpolated&) const = default;
  };
  struct Damped {
    double secs = kDefaultDampingWindow;
    bool operator==(const Damped&) const = default;
  };
  struct Last {
    bool operator==(const Last&) const = default;
  };
  std::variant<Interpolated, Damped, Last> mode;

  static ValueSampling interpolated() { return {Interpolated{}}; }
  static ValueSampling damped(double secs) { return {Damped{secs}}; }
  static ValueSampling last() { return {Last{}}; }

  // "Interpolated", "Last value" or "Damped, " with the window ("3 s", "2.5 s", "2 min", "1m30s").
  std::string label() const;
  // A damped window that is not a positive finite number becomes 3 s; others are kept within
  // [0.1 s, 1 h].
  ValueSampling sanitized() const;

  bool operator==(const ValueSampling&) const = default;
};

// `index` holds the boat's row times (ascending); `column` one value per row, NaN for a row
// without a sample.
std::optional<double> sample_interpolated(const ColumnSlice& index, const ColumnSlice& column, double t,
                                          AngleKind kind);
// The mean of the samples of the rows whose time lies in [t - window, t], summed row by row; a
// window that is not positive and finite is 3 s.
std::optional<double> sample_damped(const ColumnSlice& index, const ColumnSlice& column, double t, double window,
                                    AngleKind kind);
// The same value from the column's running sums (of the sums' kind): two lookups whatever the
// window. Equal to the direct sum up to rounding.
std::optional<double> sample_damped(const ColumnSlice& index, const ColumnSlice& column, const RunningSums& sums,
                                    double t, double window);
// The mean of the samples of the rows whose time lies in [t0, t1], from the column's running sums
// (of the sums' kind): two lookups however long the span, for means over long tails of a track.
// None without a sample in the span.
std::optional<double> mean_between(const ColumnSlice& index, const ColumnSlice& column, const RunningSums& sums,
                                   double t0, double t1);
// The damped value at every row of [first_row, end_row) in one pass; empty when the column
// and the index differ in length or the range is empty or beyond the rows. Without `sums`, or
// when they do not cover the rows the windows reach, sums over those rows are built for the call.
std::vector<std::optional<double>> damped_series(const ColumnSlice& index, const ColumnSlice& column,
                                                 std::size_t first_row, std::size_t end_row, double window,
                                                 AngleKind kind, const RunningSums* sums = nullptr);
std::optional<double> sample_last(const ColumnSlice& index, const ColumnSlice& column, double t);

// The value by the mode, with the angle kind of the channel's name. A damped value is read from
// `sums` when given (the column's running sums, of the same kind).
std::optional<double> sample_value(const ValueSampling& sampling, const ColumnSlice& index,
                                   const ColumnSlice& column, double t, AngleKind kind,
                                   const RunningSums* sums = nullptr);

}  // namespace present
