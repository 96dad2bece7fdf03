#pragma once
// Reading an opened column store without copying: every boat's ".cols" file is mapped
// read-only, every descriptor is checked once at opening, and columns are read as typed views
// of the mapping. The same BoatColumns and Column types carry channel data held in memory
// (calculated channels, segments read without the store), so consumers never need to know
// where the numbers live.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/file_mapping.h"
#include "base/result.h"
#include "datasource/colstore/column_pieces.h"

namespace datasource {

enum class ColumnType : uint8_t { Float32, Float64 };

// A read-only view of a run of values; 32-bit values are widened when read. NaN is a row
// without a sample. A view of a column laid out in pieces reads its missing pieces as NaN.
class ColumnSlice {
 public:
  ColumnSlice() = default;
  ColumnSlice(ColumnType type, const void* data, size_t count) : type_(type), data_(data), count_(count) {}
  // `count` rows from row `first` of a column laid out in `pieces` (checked beforehand) over its
  // stored values at `data`.
  ColumnSlice(ColumnType type, const void* data, size_t count, std::span<const ColumnPiece> pieces, size_t first = 0);

  ColumnType type() const { return type_; }
  // The stored values: the rows themselves unless the view has pieces.
  const void* data() const { return data_; }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool has_pieces() const { return pieces_ != nullptr; }
  // Whether every row lies in a missing piece: rows the file held nothing for.
  bool all_missing() const { return pieces_ != nullptr && piece_count_ == 1 && pieces_->missing(); }
  double operator[](size_t row) const { return pieces_ == nullptr ? stored(row) : in_pieces(row); }
  // Rows first up to (not including) end, clamped to the slice.
  ColumnSlice range(size_t first, size_t end) const;
  // Whether both view the same rows of the same values.
  bool same_view(const ColumnSlice& other) const;

  // Reads the rows in order; a view with pieces moves from piece to piece instead of searching.
  class Iterator {
   public:
    Iterator(const ColumnSlice* s, size_t k);
    double operator*() const;
    Iterator& operator++();
    bool operator!=(const Iterator& o) const { return k_ != o.k_; }

   private:
    const ColumnSlice* s_;
    size_t k_;
    size_t piece_ = 0;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, count_}; }

 private:
  size_t width() const { return type_ == ColumnType::Float64 ? 8 : 4; }
  double stored(size_t k) const {
    return type_ == ColumnType::Float64 ? static_cast<const double*>(data_)[k]
                                        : static_cast<double>(static_cast<const float*>(data_)[k]);
  }
  double piece_value(size_t piece, size_t row) const;
  double in_pieces(size_t row) const;

  ColumnType type_ = ColumnType::Float64;
  const void* data_ = nullptr;
  size_t count_ = 0;
  // With pieces: those that hold the view's rows (the first may begin before them), and the
  // view's first row among the column's rows.
  const ColumnPiece* pieces_ = nullptr;
  size_t piece_count_ = 0;
  size_t first_ = 0;
};

// The values of a slice in row order as 64-bit floats.
inline const ColumnSlice& column_values_view(const ColumnSlice& slice) { return slice; }

class ColumnStore;

// One channel's values: in the store (32-bit or 64-bit), or held in memory (64-bit); either may
// be laid out in pieces.
class Column {
 public:
  enum class Form : uint8_t { StoreF32 = 0, StoreF64 = 1, Owned = 2 };

  // `count` rows; with `pieces` (in the same mapping, checked beforehand) the values at
  // `offset` are only the stored ones.
  static Column in_store(std::shared_ptr<const ColumnStore> store, ColumnType type, uint64_t offset, uint64_t count,
                         uint32_t mapping, std::span<const ColumnPiece> pieces = {});
  static Column owned(std::vector<double> values);
  // `rows` rows laid out in `pieces` (checked beforehand) over `values`.
  static Column owned(std::vector<double> values, std::vector<ColumnPiece> pieces, uint64_t rows);

  Form form() const { return form_; }
  ColumnSlice slice() const;
  size_t size() const { return count_; }

 private:
  Form form_ = Form::Owned;
  std::shared_ptr<const ColumnStore> store_;
  uint64_t offset_ = 0;
  uint64_t count_ = 0;
  uint32_t mapping_ = 0;
  std::shared_ptr<const std::vector<double>> values_;
  std::shared_ptr<const std::vector<ColumnPiece>> owned_pieces_;
  std::span<const ColumnPiece> pieces_;
};

// The value in force at a time (sample and hold), with a hint that makes lookups at advancing
// times cost a few comparisons.
struct ColumnCursor {
  ColumnSlice values;
  ColumnSlice index;
  size_t hint = 0;

  std::optional<double> value_at(double t);
};

// One boat's data as a consumer holds it: the time index (seconds since 1970, ascending) and
// its columns by name (ordered by bytes).
class BoatColumns {
 public:
  BoatColumns() = default;
  // Data held in memory.
  explicit BoatColumns(std::vector<double> index);
  BoatColumns(std::shared_ptr<const ColumnStore> store, uint64_t index_offset, uint64_t rows, uint32_t mapping);

  std::map<std::string, Column> columns;

  ColumnSlice index() const;
  std::optional<std::pair<double, double>> time_span() const;
  std::optional<double> value_at_time(const std::string& name, double t, size_t& hint) const;

  // The calculation library's view of the boat.
  size_t len() const { return rows_; }
  bool is_empty() const { return rows_ == 0; }
  double time_ms(size_t row) const { return index()[row] * 1000.0; }
  bool has_channel(const std::string& name) const { return columns.count(name) != 0; }
  std::vector<std::string> channel_names() const;
  std::optional<double> value(const std::string& name, size_t row) const;

 private:
  std::shared_ptr<const ColumnStore> store_;
  uint64_t index_offset_ = 0;
  uint32_t mapping_ = 0;
  std::shared_ptr<const std::vector<double>> owned_index_;
  size_t rows_ = 0;
};

using base::FileMapping;

// One document's opened store; immutable, read from any thread without locks.
class ColumnStore : public std::enable_shared_from_this<ColumnStore> {
 public:
  struct StoredColumn {
    uint64_t offset = 0;
    uint64_t len = 0;
    ColumnType type = ColumnType::Float32;
    std::span<const ColumnPiece> pieces;  // in the boat's mapping; empty for a plain column
  };
  struct Boat {
    uint64_t rows = 0;
    uint64_t index_offset = 0;
    std::map<std::string, StoredColumn> columns;
    uint32_t mapping = 0;
  };

  const std::filesystem::path& folder() const { return folder_; }
  const std::map<std::string, Boat>& boats() const { return boats_; }
  const FileMapping& mapping(uint32_t k) const { return mappings_[k]; }

  std::optional<BoatColumns> boat(const std::string& key) const;
  // Lets the boat's pages leave this process's resident memory after a pass over all of it (a
  // save); they stay in the system's file cache and are read back when touched again.
  void release_boat_pages(const std::string& key) const;

 private:
  friend base::Result<std::shared_ptr<const ColumnStore>> open_column_store(const std::filesystem::path& folder);
  std::filesystem::path folder_;
  std::vector<FileMapping> mappings_;
  std::map<std::string, Boat> boats_;
};

base::Result<std::shared_ptr<const ColumnStore>> open_column_store(const std::filesystem::path& folder);

}  // namespace datasource
