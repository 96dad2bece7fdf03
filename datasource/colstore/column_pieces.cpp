/*
 * Maps a column's rows onto its stored values. piece_holding finds the piece for a row, and
 * stored_values_of_pieces checks a table and counts its values. PieceBuilder builds a table as
 * rows arrive, settling each missing run before the next stored values.
 */
#include "datasource/colstore/column_pieces.h"

#include <algorithm>

namespace datasource {

size_t piece_holding(std::span<const ColumnPiece> pieces, uint64_t row) {
  const auto after = std::upper_bound(pieces.begin(), pieces.end(), row,
                                      [](uint64_t r, const ColumnPiece& p) { return r < p.first_row; });
  // With first rows 0, 10 and 25, row 12 stops at 25 and gives 1; an empty table gives 0.
  return after == pieces.begin() ? 0 : static_cast<size_t>(after - pieces.begin()) - 1;
}

bool stored_values_of_pieces(std::span<const ColumnPiece> pieces, uint64_t rows, uint64_t& stored) {
  if (pieces.empty() || pieces.front().first_row != 0) return false;
  stored = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const uint64_t end = k + 1 < pieces.size() ? pieces[k + 1].first_row : rows;
    // Each piece must hold at least one row and end by `rows`; on failure `stored` keeps a partial
    // count.
    if (end <= pieces[k].first_row || end > rows) return false;
    if (pieces[k].missing()) continue;
    // Example: pieces {0,0}, {5,missing} and {9,5} over 12 rows store 5 values and then 3 more, 8
    // in all.
    if (pieces[k].first_value != stored) return false;
    stored += end - pieces[k].first_row;
  }
  return true;
}

void PieceBuilder::start_stored_piece() {
  // Stored runs that follow a stored piece share it, as their values follow on.
  if (pieces_.empty() || pieces_.back().missing()) pieces_.push_back({rows_, values_});
}

uint64_t PieceBuilder::settle() {
  const uint64_t missing = pending_;
  pending_ = 0;
  if (missing == 0) return 0;
  // Missing rows right after missing rows cost nothing more.
  if (!pieces_.empty() && pieces_.back().missing()) {
    rows_ += missing;
    return 0;
  }
  // Two pieces' worth of bytes, or less, is cheaper stored.
  if (missing <= 2 * sizeof(ColumnPiece) / width_) {
    start_stored_piece();
    rows_ += missing;
    values_ += missing;
    return missing;
  }
  if (pieces_.empty() || !pieces_.back().missing()) pieces_.push_back({rows_, kMissingPiece});
  any_missing_ = true;
  rows_ += missing;
  return 0;
}

uint64_t PieceBuilder::add_values(uint64_t values) {
  const uint64_t nan = settle();
  if (values == 0) return nan;
  start_stored_piece();
  rows_ += values;
  values_ += values;
  return nan;
}

std::vector<ColumnPiece> PieceBuilder::take_pieces() {
  // Without a missing piece the table is one stored piece from row 0, which is the same as a plain
  // column.
  if (!any_missing_) pieces_.clear();
  return std::move(pieces_);
}

}  // namespace datasource
