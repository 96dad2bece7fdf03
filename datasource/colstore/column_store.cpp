/*
 * Reads column values as typed views over either a store file's mapping or vectors held in memory.
 * ColumnSlice narrows a pieced column to the pieces covering its rows, and falls back to a plain
 * pointer view when one stored piece covers them. Column and BoatColumns hand out such slices, and
 * ColumnCursor does sample-and-hold lookups over a value slice and its time index.
 * open_column_store reads store.json, maps each boat's file and checks every descriptor and piece
 * table against its mapping before any view is made, so the readers here do no bounds checks.
 */
#include "datasource/colstore/column_store.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/read_file.h"
#include "datasource/colstore/store_pieces.h"
#include "datasource/document/channel_index.h"

namespace datasource {

// Needs `first` + `count` within the column's rows. The trivial cases reassign a plain view, which
// leaves the piece pointer null and `first_` at 0.
ColumnSlice::ColumnSlice(ColumnType type, const void* data, size_t count, std::span<const ColumnPiece> pieces,
                         size_t first)
    : type_(type), data_(data), count_(count), pieces_(pieces.data()), piece_count_(pieces.size()), first_(first) {
  // Only the pieces that hold the view's rows are kept; a view within one stored piece is a
  // plain view of its values.
  if (count_ == 0 || pieces.empty()) {
    *this = ColumnSlice(type, data, count);
    return;
  }
  // Keep only the pieces holding the view's first and last rows; the piece at lo may start before
  // `first_`.
  const size_t lo = piece_holding(pieces, first_);
  const size_t hi = piece_holding(pieces, first_ + count_ - 1);
  pieces_ = pieces.data() + lo;
  piece_count_ = hi - lo + 1;
  // Example: piece {first_row 10, first_value 4} with first_ 12 gives value 6, so the view starts
  // 6 values into `data_` and reads without searching.
  if (piece_count_ == 1 && !pieces_->missing()) {
    const uint64_t value = pieces_->first_value + (first_ - pieces_->first_row);
    *this = ColumnSlice(type_, static_cast<const uint8_t*>(data_) + value * width(), count_);
  }
}

// `row` counts from the view's start. first_ + row is the column row, and its distance from the
// piece's first row is added to the piece's first value.
double ColumnSlice::piece_value(size_t piece, size_t row) const {
  const ColumnPiece& p = pieces_[piece];
  if (p.missing()) return std::numeric_limits<double>::quiet_NaN();
  return stored(p.first_value + (first_ + row - p.first_row));
}

// Searches the kept pieces on every read; reading in order through Iterator avoids that.
double ColumnSlice::in_pieces(size_t row) const {
  return piece_value(piece_holding({pieces_, piece_count_}, first_ + row), row);
}

// Example: range(5, 100) on 20 rows clamps to rows 5 to 20, a view of 15. A pieced view passes its
// kept pieces and a column-relative first row, so the constructor narrows them again.
ColumnSlice ColumnSlice::range(size_t first, size_t end) const {
  end = std::min(end, count_);
  first = std::min(first, end);
  if (pieces_ != nullptr) return ColumnSlice(type_, data_, end - first, {pieces_, piece_count_}, first_ + first);
  return ColumnSlice(type_, static_cast<const uint8_t*>(data_) + first * width(), end - first);
}

// Compares pointers and positions, not values: two views of equal numbers in different memory
// differ.
bool ColumnSlice::same_view(const ColumnSlice& other) const {
  return data_ == other.data_ && count_ == other.count_ && type_ == other.type_ && pieces_ == other.pieces_ &&
         piece_count_ == other.piece_count_ && first_ == other.first_;
}

ColumnSlice::Iterator::Iterator(const ColumnSlice* s, size_t k) : s_(s), k_(k) {
  // Row 0 lies in the first kept piece, so piece_ stays 0. The end iterator, at count_, is only
  // ever compared by k_ and is never searched.
  if (s_->pieces_ != nullptr && k_ > 0 && k_ < s_->count_) {
    piece_ = piece_holding({s_->pieces_, s_->piece_count_}, s_->first_ + k_);
  }
}

double ColumnSlice::Iterator::operator*() const {
  return s_->pieces_ == nullptr ? s_->stored(k_) : s_->piece_value(piece_, k_);
}

ColumnSlice::Iterator& ColumnSlice::Iterator::operator++() {
  ++k_;
  // Each piece holds at least one row, so one step moves at most one piece on.
  if (s_->pieces_ != nullptr && piece_ + 1 < s_->piece_count_ && s_->first_ + k_ >= s_->pieces_[piece_ + 1].first_row) {
    ++piece_;
  }
  return *this;
}

// The pieces span points into the store's mapping; holding `store` keeps both alive as long as the
// column.
Column Column::in_store(std::shared_ptr<const ColumnStore> store, ColumnType type, uint64_t offset, uint64_t count,
                        uint32_t mapping, std::span<const ColumnPiece> pieces) {
  Column c;
  c.form_ = type == ColumnType::Float64 ? Form::StoreF64 : Form::StoreF32;
  c.store_ = std::move(store);
  c.offset_ = offset;
  c.count_ = count;
  c.mapping_ = mapping;
  c.pieces_ = pieces;
  return c;
}

Column Column::owned(std::vector<double> values) {
  Column c;
  c.form_ = Form::Owned;
  c.count_ = values.size();
  c.values_ = std::make_shared<const std::vector<double>>(std::move(values));
  return c;
}

Column Column::owned(std::vector<double> values, std::vector<ColumnPiece> pieces, uint64_t rows) {
  // An empty table means a plain column of values.size() rows; `rows` is then ignored.
  if (pieces.empty()) return owned(std::move(values));
  Column c;
  c.form_ = Form::Owned;
  c.count_ = rows;
  c.values_ = std::make_shared<const std::vector<double>>(std::move(values));
  c.owned_pieces_ = std::make_shared<const std::vector<ColumnPiece>>(std::move(pieces));
  // The span points into the shared vector, whose heap buffer stays put when the Column is copied,
  // so copies keep a valid span.
  c.pieces_ = *c.owned_pieces_;
  return c;
}

ColumnSlice Column::slice() const {
  if (form_ == Form::Owned) return ColumnSlice(ColumnType::Float64, values_->data(), count_, pieces_);
  const uint8_t* base = store_->mapping(mapping_).data();
  // A null mapping base gives a null data pointer rather than an offset from null.
  return ColumnSlice(form_ == Form::StoreF64 ? ColumnType::Float64 : ColumnType::Float32,
                     base ? base + offset_ : nullptr, count_, pieces_);
}

std::optional<double> ColumnCursor::value_at(double t) {
  const size_t n = index.size();
  // No value exists before the first time.
  if (n == 0 || t < index[0]) return std::nullopt;
  // The hint is clamped so that one left over from a longer index stays in range.
  size_t h = std::min(hint, n - 1);
  // Finds the last row whose time is at most t, given index[0] <= t. For times 0, 1, 2, 3, 4 and t
  // 2.5, c ends at 2.
  auto binary_search = [&] {
    size_t c = 0, size = n;
    while (size > 1) {
      size_t half = size / 2;
      if (index[c + half] <= t) c += half;
      size -= half;
    }
    return c;
  };
  size_t r;
  // A t before the hint searches. A t within the hint's row keeps it. A t at least 64 rows ahead
  // searches. Otherwise it steps forward a row at a time, fewer than 64 steps.
  if (index[h] > t) {
    r = binary_search();
  } else if (h == n - 1 || t < index[h + 1]) {
    r = h;
  } else if (h + 64 < n && t >= index[h + 64]) {
    r = binary_search();
  } else {
    r = h;
    while (r + 1 < n && index[r + 1] <= t) ++r;
  }
  hint = r;
  size_t limit = std::min<size_t>(r, 32);
  // Hold: walks back over at most 33 rows, r down to r - 32, for the newest non-NaN value. Rows
  // past the end of `values` are skipped, and all NaN gives nothing.
  for (size_t k = 0; k <= limit; ++k) {
    if (r - k >= values.size()) continue;
    double v = values[r - k];
    if (!std::isnan(v)) return v;
  }
  return std::nullopt;
}

// rows_ is set from owned_index_, which works because owned_index_ is declared before rows_.
BoatColumns::BoatColumns(std::vector<double> index)
    : owned_index_(std::make_shared<const std::vector<double>>(std::move(index))), rows_(owned_index_->size()) {}

BoatColumns::BoatColumns(std::shared_ptr<const ColumnStore> store, uint64_t index_offset, uint64_t rows,
                         uint32_t mapping)
    : store_(std::move(store)), index_offset_(index_offset), mapping_(mapping), rows_(rows) {}

ColumnSlice BoatColumns::index() const {
  // An in-memory index comes before the store; with neither, the slice is empty.
  if (owned_index_) return ColumnSlice(ColumnType::Float64, owned_index_->data(), owned_index_->size());
  if (!store_) return {};
  const uint8_t* base = store_->mapping(mapping_).data();
  return ColumnSlice(ColumnType::Float64, base ? base + index_offset_ : nullptr, rows_);
}

std::optional<std::pair<double, double>> BoatColumns::time_span() const {
  ColumnSlice idx = index();
  if (idx.empty()) return std::nullopt;
  // The index ascends, so its first and last rows bound the span.
  return std::make_pair(idx[0], idx[idx.size() - 1]);
}

std::optional<double> BoatColumns::value_at_time(const std::string& name, double t, size_t& hint) const {
  auto it = columns.find(name);
  if (it == columns.end()) return std::nullopt;
  // A fresh cursor each call. The caller's hint carries the position across calls: it is clamped
  // to the boat's rows and written back after the lookup.
  ColumnCursor cursor{it->second.slice(), index(), 0};
  cursor.hint = rows_ == 0 ? 0 : std::min(hint, rows_ - 1);
  auto v = cursor.value_at(t);
  hint = cursor.hint;
  return v;
}

std::vector<std::string> BoatColumns::channel_names() const {
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const auto& [name, _] : columns) names.push_back(name);
  return names;
}

std::optional<double> BoatColumns::value(const std::string& name, size_t row) const {
  auto it = columns.find(name);
  if (it == columns.end() || row >= it->second.size()) return std::nullopt;
  double v = it->second.slice()[row];
  // Unlike value_at_time, a NaN row gives nothing rather than an earlier value.
  if (std::isnan(v)) return std::nullopt;
  return v;
}

std::optional<BoatColumns> ColumnStore::boat(const std::string& key) const {
  auto it = boats_.find(key);
  if (it == boats_.end()) return std::nullopt;
  const Boat& b = it->second;
  // Needs the store to be owned by a shared_ptr, as open_column_store returns it. Every column
  // shares the store and its boat's mapping.
  auto self = shared_from_this();
  BoatColumns out(self, b.index_offset, b.rows, b.mapping);
  for (const auto& [name, c] : b.columns) {
    out.columns.emplace(name, Column::in_store(self, c.type, c.offset, c.len, b.mapping, c.pieces));
  }
  return out;
}

void ColumnStore::release_boat_pages(const std::string& key) const {
  auto it = boats_.find(key);
  // Releases the whole mapping, index included; an unknown key does nothing.
  if (it != boats_.end()) mappings_[it->second.mapping].release(mappings_[it->second.mapping].bytes());
}

namespace {

base::Status check_column_descriptor(const std::string& path, uint64_t mapping_length, uint64_t offset,
                                     uint64_t count, uint64_t size) {
  // Example: offset 16, count 3 and size 4 end at 28, so a 24-byte mapping fails. An empty Status
  // is success.
  if (offset % 8 != 0) return base::make_error(fmt::format("{}: offset {} is not 8-aligned", path, offset));
  uint64_t bytes;
  uint64_t end;
  if (__builtin_mul_overflow(count, size, &bytes) || __builtin_add_overflow(offset, bytes, &end)) {
    return base::make_error(fmt::format("{}: descriptor overflows", path));
  }
  if (end > mapping_length) {
    return base::make_error(
        fmt::format("{}: descriptor {}..{} outside a {}-byte mapping", path, offset, end, mapping_length));
  }
  return {};
}

// The table of pieces named for a column, inside the mapping; empty for a plain column.
base::Result<std::span<const ColumnPiece>> column_pieces(const std::string& path, const FileMapping& mapping,
                                                         const ColumnEntry& c, const ColumnPiecesEntry& p) {
  // Both fields absent means a plain column; one without the other, or a count of zero, is an
  // error.
  if (!p.pieces && !p.pieces_offset) return std::span<const ColumnPiece>{};
  if (!p.pieces || !p.pieces_offset || *p.pieces == 0) {
    return base::make_error(fmt::format("{}: column {} has an incomplete table of pieces", path, c.name));
  }
  // An 8-aligned offset also aligns the 64-bit fields of the reinterpreted pieces.
  auto s = check_column_descriptor(path, mapping.size(), *p.pieces_offset, *p.pieces, sizeof(ColumnPiece));
  if (!s.ok()) return std::move(s).take_error();
  return std::span<const ColumnPiece>(reinterpret_cast<const ColumnPiece*>(mapping.data() + *p.pieces_offset),
                                      static_cast<size_t>(*p.pieces));
}

}  // namespace

// Builds a store only when every boat passes; the first failure is returned and drops the mappings
// already made.
base::Result<std::shared_ptr<const ColumnStore>> open_column_store(const std::filesystem::path& folder) {
  // Read so that a failure says so: a stream copy that runs out of memory stops short silently,
  // and the cut text would be taken for a damaged index.
  auto bytes = base::read_file_bytes(folder / "store.json");
  if (!bytes.ok()) return std::move(bytes).take_error();
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto index = parse_store_index(text);
  if (!index.ok()) return base::make_error(fmt::format("{}: {}", "store.json", index.error()));
  if (index->version != 1) return base::make_error(fmt::format("{}: version {}", "store.json", index->version));
  auto pieces = parse_store_pieces(text);
  if (!pieces.ok()) return base::make_error(fmt::format("{}: {}", "store.json", pieces.error()));
  // Both readers read the same text, so they see the same boats and columns.
  if (pieces->boats.size() != index->boats.size()) return base::make_error("store.json: pieces of other boats");
  for (size_t b = 0; b < index->boats.size(); ++b) {
    if (pieces->boats[b].columns.size() != index->boats[b].columns.size()) {
      return base::make_error("store.json: pieces of other columns");
    }
  }

  auto store = std::make_shared<ColumnStore>();
  store->folder_ = folder;
  for (size_t b = 0; b < index->boats.size(); ++b) {
    const BoatEntry& entry = index->boats[b];
    std::string path = (folder / entry.file).string();
    auto mapping = base::map_file_read_only(path);
    if (!mapping.ok()) return std::move(mapping).take_error();
    uint64_t length = mapping->size();
    if (length != entry.bytes) {
      return base::make_error(fmt::format("{}: {} bytes mapped, {} recorded", path, length, entry.bytes));
    }
    // The index is one 64-bit time per row.
    if (auto s = check_column_descriptor(path, length, entry.index_offset, entry.rows, 8); !s.ok()) {
      return std::move(s).take_error();
    }
    ColumnStore::Boat boat;
    boat.rows = entry.rows;
    boat.index_offset = entry.index_offset;
    // The boat's mapping number is the position its mapping takes when pushed below.
    boat.mapping = static_cast<uint32_t>(store->mappings_.size());
    for (size_t k = 0; k < entry.columns.size(); ++k) {
      const ColumnEntry& c = entry.columns[k];
      ColumnType type;
      if (c.dtype == "float32") {
        type = ColumnType::Float32;
      } else if (c.dtype == "float64") {
        type = ColumnType::Float64;
      } else {
        return base::make_error(fmt::format("{}: column {} dtype {}", path, c.name, c.dtype));
      }
      auto table = column_pieces(path, *mapping, c, pieces->boats[b].columns[k]);
      if (!table.ok()) return std::move(table).take_error();
      // A column in pieces stores fewer values than it has rows.
      uint64_t stored = c.len;
      // For a pieced column, `stored` becomes the count of values its pieces take, and only those
      // are checked against the mapping; len stays the row count.
      if (!table->empty() && !stored_values_of_pieces(*table, c.len, stored)) {
        return base::make_error(fmt::format("{}: column {} has pieces that do not fit its {} rows", path, c.name, c.len));
      }
      auto s = check_column_descriptor(path, length, c.offset, stored, type == ColumnType::Float64 ? 8 : 4);
      if (!s.ok()) return std::move(s).take_error();
      // A repeated column name keeps the last column.
      boat.columns.insert_or_assign(c.name, ColumnStore::StoredColumn{c.offset, c.len, type, *table});
    }
    store->mappings_.push_back(std::move(*mapping));
    // A repeated key replaces the earlier boat, though that boat's mapping stays in mappings_.
    store->boats_.insert_or_assign(entry.key, std::move(boat));
  }
  return std::shared_ptr<const ColumnStore>(std::move(store));
}

}  // namespace datasource
