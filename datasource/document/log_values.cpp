/*
 * Builds LogValues from rows of optional cells and compares two instances cell by cell.
 */
#include "datasource/document/log_values.h"

#include <algorithm>

namespace datasource {

LogValues::LogValues(const std::vector<std::vector<std::optional<double>>>& rows) {
  for (const auto& r : rows) {
    // A missing cell is stored as NaN, and each row's end is recorded even when the row is empty,
    // so an empty row still counts.
    for (const auto& c : r) append_cell(c.value_or(std::nan("")));
    end_row();
  }
}

bool LogValues::operator==(const LogValues& other) const {
  // The row ends are compared first, so identical flat cells split into different rows are
  // unequal. A pair of NaNs counts as equal, which plain `==` on doubles would not.
  return row_ends_ == other.row_ends_ &&
         std::equal(cells_.begin(), cells_.end(), other.cells_.begin(), other.cells_.end(),
                    [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); });
}

}  // namespace datasource
