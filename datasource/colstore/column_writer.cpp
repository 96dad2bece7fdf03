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

uint64_t align8(uint64_t v) { return (v + 7) & ~uint64_t{7}; }

}  // namespace

ColumnPlan plan_columns(uint64_t rows, const std::vector<std::pair<std::string, bool>>& columns) {
  ColumnPlan plan;
  plan.rows = rows;
  uint64_t end = rows * 8;
  for (const auto& [name, is_f64] : columns) {
    ColumnEntry entry;
    entry.name = name;
    entry.offset = align8(end);
    entry.len = rows;
    entry.dtype = is_f64 ? "float64" : "float32";
    end = entry.offset + rows * (is_f64 ? 8 : 4);
    plan.columns.push_back(std::move(entry));
  }
  plan.bytes = end;
  return plan;
}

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
  return {};
}

base::Status ColumnWriter::write_index(std::span<const double> times) {
  if (position_ != plan_.index_offset || times.size() != plan_.rows) {
    return base::make_error(fmt::format("{}: index does not match the plan ({} values at {}, planned {} at {})", file_,
                                        times.size(), position_, plan_.rows, plan_.index_offset));
  }
  return write_index_part(times);
}

base::Status ColumnWriter::write_index_part(std::span<const double> times) {
  if (position_ != plan_.index_offset + index_rows_ * 8 || times.size() > plan_.rows - index_rows_) {
    return base::make_error(fmt::format("{}: index part does not match the plan ({} values at {}, planned {} at {})",
                                        file_, times.size(), position_, plan_.rows, plan_.index_offset));
  }
  static_assert(std::endian::native == std::endian::little);
  auto status = write_bytes(reinterpret_cast<const uint8_t*>(times.data()), times.size() * 8);
  if (!status.ok()) return status;
  position_ += times.size() * 8;
  index_rows_ += times.size();
  return {};
}

base::Result<bool> ColumnWriter::begin_column(const std::string& name) {
  if (in_column_) return base::make_error(fmt::format("{}: column {} began inside another", file_, name));
  if (index_rows_ != plan_.rows) {
    return base::make_error(
        fmt::format("{}: column {} began after {} of {} index rows", file_, name, index_rows_, plan_.rows));
  }
  if (next_column_ >= plan_.columns.size()) return base::make_error(fmt::format("{}: no planned column for {}", file_, name));
  const ColumnEntry& planned = plan_.columns[next_column_];
  if (planned.name != name) {
    return base::make_error(
        fmt::format("{}: column order diverged from the plan ({} where {} was planned)", file_, name, planned.name));
  }
  if (planned.dtype != "float32" && planned.dtype != "float64") return base::make_error("unknown dtype in plan");
  static const uint8_t zero[8] = {};
  while (position_ < planned.offset) {
    auto status = write_bytes(zero, 1);
    if (!status.ok()) return std::move(status).take_error();
    ++position_;
  }
  if (position_ > planned.offset) return base::make_error(fmt::format("{}: overran column {}'s offset", file_, name));
  in_column_ = true;
  column_bytes_ = 0;
  return planned.dtype == "float64";
}

base::Status ColumnWriter::write_chunk(std::span<const uint8_t> bytes) {
  if (!in_column_) return base::make_error(fmt::format("{}: chunk written outside a column", file_));
  column_bytes_ += bytes.size();
  auto status = write_bytes(bytes.data(), bytes.size());
  if (!status.ok()) return status;
  position_ += bytes.size();
  return {};
}

base::Status ColumnWriter::write_missing(uint64_t count, bool is_f64) {
  const uint64_t nan64 = 0x7FF8000000000000ull;
  const uint32_t nan32 = 0x7FC00000u;
  const size_t width = is_f64 ? 8 : 4;
  // In pieces, so a long run of missing values never needs one large allocation.
  std::vector<uint8_t> block;
  const uint64_t per_block = 65536;
  block.resize(static_cast<size_t>(std::min(count, per_block)) * width);
  for (size_t k = 0; k + width <= block.size(); k += width) {
    if (is_f64) {
      std::memcpy(block.data() + k, &nan64, 8);
    } else {
      std::memcpy(block.data() + k, &nan32, 4);
    }
  }
  if (count == 0) return write_chunk({});
  while (count > 0) {
    uint64_t n = std::min(count, per_block);
    auto status = write_chunk(std::span<const uint8_t>(block.data(), static_cast<size_t>(n) * width));
    if (!status.ok()) return status;
    count -= n;
  }
  return {};
}

base::Status ColumnWriter::end_column() {
  if (!in_column_) return base::make_error(fmt::format("{}: end_column outside a column", file_));
  const ColumnEntry& planned = plan_.columns[next_column_];
  uint64_t expected = planned.len * (planned.dtype == "float32" ? 4 : 8);
  if (column_bytes_ != expected) {
    return base::make_error(
        fmt::format("{}: column {} wrote {} bytes, planned {}", file_, planned.name, column_bytes_, expected));
  }
  in_column_ = false;
  ++next_column_;
  return {};
}

base::Result<BoatEntry> ColumnWriter::finish() && {
  if (in_column_) return base::make_error(fmt::format("{}: finished inside a column", file_));
  if (next_column_ != plan_.columns.size()) {
    return base::make_error(
        fmt::format("{}: {} of {} planned columns written", file_, next_column_, plan_.columns.size()));
  }
  if (position_ != plan_.bytes) {
    return base::make_error(fmt::format("{}: wrote {} bytes, planned {}", file_, position_, plan_.bytes));
  }
  if (auto status = out_.flush(); !status) {
    return base::make_error(fmt::format("flush {}: {}", file_, status.error()));
  }
  BoatEntry entry;
  entry.key = key_;
  entry.file = file_;
  entry.rows = plan_.rows;
  entry.bytes = plan_.bytes;
  entry.index_offset = plan_.index_offset;
  entry.columns = plan_.columns;
  return entry;
}

base::Status write_store_index(const std::filesystem::path& folder, const std::vector<BoatEntry>& boats) {
  using base::json::JsonArray;
  using base::json::JsonObject;
  using base::json::JsonValue;
  JsonArray boat_values;
  for (const BoatEntry& boat : boats) {
    JsonArray columns;
    for (const ColumnEntry& c : boat.columns) {
      JsonObject column;
      column.set("name", c.name);
      column.set("offset", c.offset);
      column.set("len", c.len);
      column.set("dtype", c.dtype);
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
  if (status) status = out->close();
  if (!status) return base::make_error(fmt::format("write {}: {}", path.string(), status.error()));
  return {};
}

}  // namespace datasource
