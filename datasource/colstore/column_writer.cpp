/*
 * Writes one boat's .cols file in the order its plan fixes. The full time index comes first, from
 * offset 0. Then each planned column follows in turn, 8-aligned, with a piece table after any
 * column that has long missing runs. A PieceBuilder per column decides which missing rows become
 * pieces and which are written as NaNs. finish returns the entries and piece tables that
 * write_store_index then records in store.json.
 */
#include "datasource/colstore/column_writer.h"

#include <fmt/format.h>

#include "base/json/value.h"
#include "base/json/writer.h"

namespace datasource {
namespace {

// Small writes (padding, runs of missing values) gather in one 256 KiB buffer per writer; a chunk
// at least that large, such as a segment's payload, goes straight to the file without passing
// through it.
constexpr size_t kBufferSize = 256u << 10;

}  // namespace

ColumnPlan plan_columns(uint64_t rows, const std::vector<std::pair<std::string, bool>>& columns) {
  ColumnPlan plan;
  plan.rows = rows;
  // The order of `columns` is the order in which begin_column must be called.
  for (const auto& [name, is_f64] : columns) plan.columns.push_back({name, is_f64});
  return plan;
}

// Boat 7 gives boat0007.cols.
std::string column_file_name(uint32_t boat_number) { return fmt::format("boat{:04}.cols", boat_number); }

ColumnWriter::ColumnWriter(std::string key, std::string file, BufferedFileWriter out, ColumnPlan plan)
    : key_(std::move(key)), file_(std::move(file)), out_(std::move(out)), plan_(std::move(plan)) {}

base::Result<ColumnWriter> ColumnWriter::create(const std::filesystem::path& folder, uint32_t boat_number,
                                                std::string key, ColumnPlan plan) {
  std::string file = column_file_name(boat_number);
  // New files only, never through a link, readable by this user alone.
  auto out = BufferedFileWriter::create_new(folder / file, system_file_ops(), kBufferSize);
  if (!out) return std::move(out).take_error();
  return ColumnWriter(std::move(key), std::move(file), std::move(*out), std::move(plan));
}

base::Status ColumnWriter::write_bytes(const uint8_t* data, size_t size) {
  auto status = out_.write({data, size});
  if (!status) return base::make_error(fmt::format("write {}: {}", file_, status.error()));
  // position_ counts the bytes written and gives every recorded offset; it moves only on success.
  position_ += size;
  return {};
}

base::Status ColumnWriter::align() {
  static const uint8_t zero[8] = {};
  // Pads to the next multiple of 8: at 13 it writes 3 zero bytes, at 16 none.
  return write_bytes(zero, static_cast<size_t>((8 - position_ % 8) % 8));
}

base::Status ColumnWriter::write_index(std::span<const double> times) {
  // The whole index in one call, and only as the first write.
  if (position_ != 0 || times.size() != plan_.rows) {
    return base::make_error(fmt::format("{}: index does not match the plan ({} values at {}, planned {} at 0)", file_,
                                        times.size(), position_, plan_.rows));
  }
  return write_index_part(times);
}

base::Status ColumnWriter::write_index_part(std::span<const double> times) {
  // Parts must follow each other from offset 0 with nothing written between them, and together
  // must not exceed the planned rows.
  if (position_ != index_rows_ * 8 || times.size() > plan_.rows - index_rows_) {
    return base::make_error(fmt::format("{}: index part does not match the plan ({} values at {}, planned {} at 0)",
                                        file_, times.size(), position_, plan_.rows));
  }
  // Bytes go out as they lie in memory, so the file is little-endian.
  static_assert(std::endian::native == std::endian::little);
  auto status = write_bytes(reinterpret_cast<const uint8_t*>(times.data()), times.size() * 8);
  if (!status.ok()) return status;
  index_rows_ += times.size();
  return {};
}

base::Result<bool> ColumnWriter::begin_column(const std::string& name) {
  // Columns come one at a time, after the full index, in plan order.
  if (column_) return base::make_error(fmt::format("{}: column {} began inside another", file_, name));
  if (index_rows_ != plan_.rows) {
    return base::make_error(
        fmt::format("{}: column {} began after {} of {} index rows", file_, name, index_rows_, plan_.rows));
  }
  if (written_.size() >= plan_.columns.size()) {
    return base::make_error(fmt::format("{}: no planned column for {}", file_, name));
  }
  const PlannedColumn& planned = plan_.columns[written_.size()];
  if (planned.name != name) {
    return base::make_error(
        fmt::format("{}: column order diverged from the plan ({} where {} was planned)", file_, name, planned.name));
  }
  if (auto status = align(); !status.ok()) return std::move(status).take_error();
  ColumnEntry entry;
  entry.name = name;
  // The offset is taken after alignment. len is the planned row count, which for a pieced column
  // exceeds the values written.
  entry.offset = position_;
  entry.len = plan_.rows;
  entry.dtype = planned.is_f64 ? "float64" : "float32";
  written_.push_back(std::move(entry));
  // An empty table slot, filled by end_column only when the column ends in pieces.
  pieces_.emplace_back();
  column_.emplace(planned.is_f64 ? 8 : 4);
  // Tells the caller the width its chunks must use.
  return planned.is_f64;
}

base::Status ColumnWriter::write_nan(uint64_t count) {
  // Quiet NaN bit patterns for 64-bit and 32-bit floats.
  const uint64_t nan64 = 0x7FF8000000000000ull;
  const uint32_t nan32 = 0x7FC00000u;
  // The open column is the last entry of written_.
  const bool is_f64 = plan_.columns[written_.size() - 1].is_f64;
  for (uint64_t k = 0; k < count; ++k) {
    auto status = is_f64 ? write_bytes(reinterpret_cast<const uint8_t*>(&nan64), 8)
                         : write_bytes(reinterpret_cast<const uint8_t*>(&nan32), 4);
    if (!status.ok()) return status;
  }
  return {};
}

base::Status ColumnWriter::write_chunk(std::span<const uint8_t> bytes) {
  if (!column_) return base::make_error(fmt::format("{}: chunk written outside a column", file_));
  const size_t width = plan_.columns[written_.size() - 1].is_f64 ? 8 : 4;
  if (bytes.size() % width != 0) {
    return base::make_error(fmt::format("{}: a chunk of {} bytes is no whole number of values", file_, bytes.size()));
  }
  // NaNs owed for a short missing run go first, so they precede this chunk's values in storage as
  // their rows do.
  if (auto status = write_nan(column_->add_values(bytes.size() / width)); !status.ok()) return status;
  return write_bytes(bytes.data(), bytes.size());
}

base::Status ColumnWriter::write_missing(uint64_t count) {
  if (!column_) return base::make_error(fmt::format("{}: missing values written outside a column", file_));
  // Nothing is written yet; the run is settled by the next chunk or by end_column.
  column_->add_missing(count);
  return {};
}

base::Status ColumnWriter::end_column() {
  if (!column_) return base::make_error(fmt::format("{}: end_column outside a column", file_));
  const ColumnEntry& entry = written_.back();
  // rows() also counts pending missing rows.
  if (column_->rows() != plan_.rows) {
    return base::make_error(
        fmt::format("{}: column {} wrote {} rows, planned {}", file_, entry.name, column_->rows(), plan_.rows));
  }
  // A short trailing missing run is written as NaNs before the table.
  if (auto status = write_nan(column_->finish()); !status.ok()) return status;
  const std::vector<ColumnPiece> pieces = column_->take_pieces();
  column_.reset();
  // With no missing pieces it stays a plain column without a table.
  if (pieces.empty()) return {};
  if (auto status = align(); !status.ok()) return status;
  // The table follows the values, 8-aligned.
  pieces_.back() = PiecesTable{position_, pieces.size()};
  static_assert(std::endian::native == std::endian::little);
  return write_bytes(reinterpret_cast<const uint8_t*>(pieces.data()), pieces.size() * sizeof(ColumnPiece));
}

base::Result<WrittenBoat> ColumnWriter::finish() && {
  // Consumes the writer. All columns and index rows must be complete, and the flush must succeed
  // before the entry is returned.
  if (column_) return base::make_error(fmt::format("{}: finished inside a column", file_));
  if (written_.size() != plan_.columns.size()) {
    return base::make_error(
        fmt::format("{}: {} of {} planned columns written", file_, written_.size(), plan_.columns.size()));
  }
  if (index_rows_ != plan_.rows) {
    return base::make_error(fmt::format("{}: {} of {} index rows written", file_, index_rows_, plan_.rows));
  }
  if (auto status = out_.flush(); !status) {
    return base::make_error(fmt::format("flush {}: {}", file_, status.error()));
  }
  BoatEntry entry;
  entry.key = key_;
  entry.file = file_;
  entry.rows = plan_.rows;
  // The file length is everything written, which open_column_store compares with the mapped size.
  entry.bytes = position_;
  entry.index_offset = 0;
  entry.columns = std::move(written_);
  return WrittenBoat{std::move(entry), std::move(pieces_)};
}

base::Status write_store_index(const std::filesystem::path& folder, const std::vector<WrittenBoat>& boats) {
  using base::json::JsonArray;
  using base::json::JsonObject;
  using base::json::JsonValue;
  JsonArray boat_values;
  for (const auto& [boat, pieces] : boats) {
    JsonArray columns;
    for (size_t k = 0; k < boat.columns.size(); ++k) {
      const ColumnEntry& c = boat.columns[k];
      JsonObject column;
      column.set("name", c.name);
      column.set("offset", c.offset);
      column.set("len", c.len);
      column.set("dtype", c.dtype);
      // Table fields appear only for pieced columns, and open_column_store requires them to appear
      // together.
      if (k < pieces.size() && pieces[k]) {
        column.set("pieces_offset", pieces[k]->offset);
        column.set("pieces", pieces[k]->count);
      }
      columns.emplace_back(std::move(column));
    }
    JsonObject entry;
    entry.set("key", boat.key);
    entry.set("file", boat.file);
    entry.set("rows", boat.rows);
    entry.set("bytes", boat.bytes);
    entry.set("index_offset", boat.index_offset);
    entry.set("columns", std::move(columns));
    boat_values.emplace_back(std::move(entry));
  }
  JsonObject index;
  index.set("version", 1u);
  index.set("boats", std::move(boat_values));
  std::string text;
  text.reserve(128);
  base::json::write_compact(text, JsonValue(std::move(index)));

  const std::filesystem::path path = folder / "store.json";
  auto out = BufferedFileWriter::create_new(path);
  if (!out) return std::move(out).take_error();
  auto status = out->write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  // Close only after a successful write; either error names the path.
  if (status) status = out->close();
  if (!status) return base::make_error(fmt::format("write {}: {}", path.string(), status.error()));
  return {};
}

}  // namespace datasource
