#pragma once
// The sample rows of an inline log, held flat: one 64-bit float per cell, NaN for a null
// cell (JSON has no NaN, so nothing is lost), and where each row ends. Rows may be shorter or
// longer than the log's channel list.

#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/json/record.h"

namespace datasource {

class LogValues {
 public:
  LogValues() = default;
  // Rows as lists of cells, none for a missing value.
  explicit LogValues(const std::vector<std::vector<std::optional<double>>>& rows);

  size_t row_count() const { return row_ends_.size(); }
  bool empty() const { return row_ends_.empty(); }
  // The cells of a row, NaN where the value is missing.
  std::span<const double> row(size_t r) const {
    const size_t begin = r == 0 ? 0 : row_ends_[r - 1];
    return {cells_.data() + begin, row_ends_[r] - begin};
  }
  // None for a null cell and for a cell past the end of its row.
  std::optional<double> cell(size_t r, size_t c) const {
    const auto cells = row(r);
    if (c >= cells.size() || std::isnan(cells[c])) return std::nullopt;
    return cells[c];
  }

  void append_cell(double value) { cells_.push_back(value); }
  void end_row() { row_ends_.push_back(cells_.size()); }
  // The bytes the cells and the row ends have room for.
  size_t capacity_bytes() const {
    return cells_.capacity() * sizeof(double) + row_ends_.capacity() * sizeof(size_t);
  }

  // Missing cells compare equal to each other.
  bool operator==(const LogValues& other) const;

 private:
  std::vector<double> cells_;
  std::vector<size_t> row_ends_;
};

}  // namespace datasource

namespace base::json {

// A list of rows; a row is a list whose cells are numbers or null.
template <>
struct JsonReader<datasource::LogValues> {
  template <class Src>
  static datasource::LogValues read(Src& s) {
    datasource::LogValues out;
    s.read_seq(kExpectSequence, [&](Src& row) {
      const size_t held = out.capacity_bytes();
      row.read_seq(kExpectSequence, [&](Src& cell) {
        out.append_cell(cell.consume_null() ? std::nan("")
                                            : number_from(cell.read_number(kExpectF64)));
      });
      out.end_row();
      row.charge(out.capacity_bytes() - held);
    });
    return out;
  }
};

}  // namespace base::json
