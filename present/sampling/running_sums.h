#pragma once
// Running sums of one channel's column, built once: for plain numbers the prefix sums of the
// values, for angles those of their sines and cosines, beside the running count of the rows
// that hold a sample. The mean of any run of rows then costs two lookups however long the run
// is: damped values at the playhead, damped chart lines, and means over long tails of a track
// all read them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "datasource/colstore/column_store.h"
#include "present/sampling/angle_kind.h"

namespace present {

using datasource::ColumnSlice;

class RunningSums {
 public:
  RunningSums() = default;
  // Sums over rows [first_row, end_row) of `column`, clamped to its rows.
  RunningSums(const ColumnSlice& column, AngleKind kind, std::size_t first_row = 0,
              std::size_t end_row = SIZE_MAX);

  AngleKind kind() const { return kind_; }
  // The rows the sums cover: [first_row(), end_row()).
  std::size_t first_row() const { return first_row_; }
  std::size_t end_row() const { return first_row_ + rows_; }
  bool covers(std::size_t first, std::size_t end) const {
    return first_row_ <= first && first <= end && end <= end_row();
  }

  // How many of rows [first, end) hold a sample (not NaN). The rows must be covered.
  std::size_t count(std::size_t first, std::size_t end) const;
  // The mean of the samples in rows [first, end), which must be covered: the arithmetic mean of
  // plain numbers, the circular mean of angles wrapped by their kind. None without a sample; not
  // finite when a sample is infinite or the sums overflowed.
  std::optional<double> mean(std::size_t first, std::size_t end) const;
  // The sums of the sines and cosines of the angles in rows [first, end), which must be
  // covered; none for plain numbers.
  struct AngleSums {
    double sin = 0;
    double cos = 0;
    std::size_t count = 0;
  };
  std::optional<AngleSums> angle_sums(std::size_t first, std::size_t end) const;

  // Memory the sums hold, in bytes.
  std::size_t bytes() const;

 private:
  AngleKind kind_ = AngleKind::Linear;
  std::size_t first_row_ = 0;
  std::size_t rows_ = 0;
  // Plain values are summed less the first sample, so that large values (times, positions) keep
  // their precision in long sums.
  double reference_ = 0;
  std::vector<double> a_;  // a_[k]: rows first_row_ .. first_row_ + k - 1, values or sines
  std::vector<double> b_;  // cosines, for angles only
  // present_[k]: the rows with a sample among the same rows; empty when every row has one.
  std::vector<std::uint32_t> present_;
};

// Running sums per boat and channel, built on first use and kept while the channel's column
// stays the same one. Safe to use from several threads.
class RunningSumsCache {
 public:
  // The sums of `column`, the channel `channel` of the boat at document position `boat`.
  std::shared_ptr<const RunningSums> sums_for(std::size_t boat, const std::string& channel,
                                              const datasource::Column& column, AngleKind kind);
  // Memory all sums hold, in bytes.
  std::size_t bytes() const;

 private:
  struct Entry {
    datasource::Column column;  // keeps the values alive, so that the same address means the same values
    std::shared_ptr<const RunningSums> sums;
  };
  mutable std::mutex mutex_;
  std::map<std::tuple<std::size_t, std::string, AngleKind>, Entry> entries_;
};

}  // namespace present
