/*
 * Builds prefix sums once and answers counts and means by subtracting two entries. The cache hands
 * out shared, immutable sums keyed by boat, channel and kind, and rebuilds them when the stored
 * column is no longer the same view. Row arguments to count, mean and angle_sums are absolute row
 * numbers and must lie within the covered rows.
 */
#include "present/sampling/running_sums.h"

#include <algorithm>
#include <cmath>

namespace present {

RunningSums::RunningSums(const ColumnSlice& column, AngleKind kind, std::size_t first_row, std::size_t end_row)
    : kind_(kind) {
  end_row = std::min(end_row, column.size());
  first_row_ = std::min(first_row, end_row);
  rows_ = end_row - first_row_;
  const ColumnSlice values = column.range(first_row_, end_row);
  const bool angle = kind != AngleKind::Linear;
  if (!angle) {
    for (double v : values) {
      if (std::isnan(v)) continue;
      // The reference is the first sample that is not NaN; an infinite first sample would make
      // every difference infinite or NaN, so 0 is used instead.
      reference_ = std::isfinite(v) ? v : 0.0;
      break;
    }
  }
  // One entry more than the rows: a_[0] is the empty sum, so the rows [i, j) sum to a_[j] - a_[i].
  a_.resize(rows_ + 1);
  if (angle) b_.resize(rows_ + 1);
  double a = 0, b = 0;
  std::uint32_t present = 0;
  auto value = values.begin();
  for (std::size_t k = 0; k < rows_; ++k, ++value) {
    const double v = *value;
    if (std::isnan(v)) {
      // The first row without a sample: from here on the counts differ from the row numbers.
      if (present_.empty()) {
        present_.resize(rows_ + 1);
        for (std::size_t j = 0; j <= k; ++j) present_[j] = static_cast<std::uint32_t>(j);
      }
    } else {
      if (angle) {
        a += std::sin(v * kDegToRad);
        b += std::cos(v * kDegToRad);
      } else {
        a += v - reference_;
      }
      ++present;
    }
    a_[k + 1] = a;
    if (angle) b_[k + 1] = b;
    if (!present_.empty()) present_[k + 1] = present;
  }
}

std::size_t RunningSums::count(std::size_t first, std::size_t end) const {
  const std::size_t i = first - first_row_, j = end - first_row_;
  // With no NaN rows the count is just the length of the run.
  if (present_.empty()) return j - i;
  return present_[j] - present_[i];
}

std::optional<double> RunningSums::mean(std::size_t first, std::size_t end) const {
  const std::size_t n = count(first, end);
  if (n == 0) return std::nullopt;
  const std::size_t i = first - first_row_, j = end - first_row_;
  // Adding the reference back undoes the shift: values 1000 and 1002 are summed as 0 and 2, giving
  // 1000 + 2 / 2 = 1001.
  if (kind_ == AngleKind::Linear) return reference_ + (a_[j] - a_[i]) / static_cast<double>(n);
  return mean_from_sums(a_[j] - a_[i], b_[j] - b_[i], n, kind_);
}

std::optional<RunningSums::AngleSums> RunningSums::angle_sums(std::size_t first, std::size_t end) const {
  if (kind_ == AngleKind::Linear) return std::nullopt;
  const std::size_t i = first - first_row_, j = end - first_row_;
  return AngleSums{a_[j] - a_[i], b_[j] - b_[i], count(first, end)};
}

std::size_t RunningSums::bytes() const {
  return a_.capacity() * sizeof(double) + b_.capacity() * sizeof(double) + present_.capacity() * sizeof(std::uint32_t);
}

std::shared_ptr<const RunningSums> RunningSumsCache::sums_for(std::size_t boat, const std::string& channel,
                                                              const datasource::Column& column, AngleKind kind) {
  const ColumnSlice slice = column.slice();
  auto same_column = [&](const Entry& e) {
    const ColumnSlice held = e.column.slice();
    return held.same_view(slice);
  };
  auto key = std::make_tuple(boat, channel, kind);
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    // An entry for the same key whose column is a different view is stale, so this falls through
    // to a rebuild.
    if (it != entries_.end() && same_column(it->second)) return it->second.sums;
  }
  // Built outside the lock: a long column takes a while, and other channels need not wait.
  auto sums = std::make_shared<const RunningSums>(slice, kind);
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[key];
  // Another thread may have stored sums for the same column in the meantime; those are kept and
  // returned, and the ones just built are dropped.
  if (!entry.sums || !same_column(entry)) entry = Entry{column, sums};
  return entry.sums;
}

std::size_t RunningSumsCache::bytes() const {
  std::lock_guard lock(mutex_);
  std::size_t total = 0;
  // Each stored entry has sums, because an entry is filled with freshly built sums as soon as its
  // key is inserted.
  for (const auto& [key, entry] : entries_) total += entry.sums->bytes();
  return total;
}

}  // namespace present
