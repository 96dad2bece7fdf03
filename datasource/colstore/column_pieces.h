#pragma once
// A column whose rows are not all stored: pieces of stored values and pieces of missing ones.
// A file that leaves a channel out of some of its segments or rows says nothing about those
// rows, so nothing is stored for them either; a channel's missing stretch costs one piece, not
// a value per row, and what a column takes stays bounded by the values its file holds.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace datasource {

// The piece marker of missing rows.
inline constexpr uint64_t kMissingPiece = std::numeric_limits<uint64_t>::max();

// Rows from `first_row` up to the next piece's first row (or the column's end) are the stored
// values from `first_value` on, or missing values when `first_value` is kMissingPiece. Pieces
// are 16 bytes each, laid out as they are in a column-store file.
struct ColumnPiece {
  uint64_t first_row = 0;
  uint64_t first_value = 0;

  bool missing() const { return first_value == kMissingPiece; }
  bool operator==(const ColumnPiece&) const = default;
};
static_assert(sizeof(ColumnPiece) == 16);

// The position in `pieces` of the piece holding `row`: the last one whose first row is at most
// `row` (the first one when none is).
size_t piece_holding(std::span<const ColumnPiece> pieces, uint64_t row);

// Checks a column's pieces against its rows and gives how many values they store: the first
// piece starts at row 0, each starts after the one before and before `rows`, and stored pieces
// take the values in order, without gaps. Nothing when the pieces break one of these.
bool stored_values_of_pieces(std::span<const ColumnPiece> pieces, uint64_t rows, uint64_t& stored);

// Lays out a column as its rows come. A run of missing rows becomes a piece of its own when its
// values would take more room than the two pieces it costs (itself and the stored piece after
// it); a shorter run is stored as not-a-number values, which the caller writes when told.
class PieceBuilder {
 public:
  explicit PieceBuilder(size_t value_width) : width_(value_width) {}

  void add_missing(uint64_t rows) { pending_ += rows; }
  // `values` stored values follow; gives how many not-a-number values the caller stores first.
  uint64_t add_values(uint64_t values);
  // At the column's end; gives how many not-a-number values the caller stores last.
  uint64_t finish() { return settle(); }

  uint64_t rows() const { return rows_ + pending_; }
  uint64_t stored_values() const { return values_; }
  // The pieces, or none when every row is stored (a plain column).
  std::vector<ColumnPiece> take_pieces();

 private:
  uint64_t settle();
  void start_stored_piece();

  size_t width_;
  uint64_t pending_ = 0;
  uint64_t rows_ = 0;
  uint64_t values_ = 0;
  bool any_missing_ = false;
  std::vector<ColumnPiece> pieces_;
};

}  // namespace datasource
