#pragma once
// One boat's ".cols" file, written once in a layout planned beforehand: the time index
// (64-bit floats) at offset 0, then each column at the next multiple of 8, as 32-bit or 64-bit
// floats. The writer refuses every write that strays from the plan. "store.json" lists the
// finished files.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "datasource/document/channel_index.h"
#include "datasource/zip/buffered_file_writer.h"

namespace datasource {

struct ColumnPlan {
  std::vector<ColumnEntry> columns;
  uint64_t rows = 0;
  uint64_t index_offset = 0;
  uint64_t bytes = 0;
};

// Columns as (name, 64-bit) in file order.
ColumnPlan plan_columns(uint64_t rows, const std::vector<std::pair<std::string, bool>>& columns);

// "boat" + the number zero-padded to at least 4 digits + ".cols".
std::string column_file_name(uint32_t boat_number);

class ColumnWriter {
 public:
  static base::Result<ColumnWriter> create(const std::filesystem::path& folder, uint32_t boat_number,
                                           std::string key, ColumnPlan plan);
  ColumnWriter(ColumnWriter&& other) noexcept = default;
  ColumnWriter& operator=(ColumnWriter&&) = delete;
  ColumnWriter(const ColumnWriter&) = delete;
  // A writer given up after an error still leaves what it had; the file is never listed.
  ~ColumnWriter() = default;

  base::Status write_index(std::span<const double> times);
  // The time index a part at a time (a boat's segments, in order); the parts must make the
  // planned rows before the first column begins.
  base::Status write_index_part(std::span<const double> times);
  // Opens the next planned column; gives whether it holds 64-bit values.
  base::Result<bool> begin_column(const std::string& name);
  base::Status write_chunk(std::span<const uint8_t> bytes);
  base::Status write_missing(uint64_t count, bool is_f64);
  base::Status end_column();
  // Checks that the plan was met and writes out the buffer.
  base::Result<BoatEntry> finish() &&;

 private:
  ColumnWriter(std::string key, std::string file, BufferedFileWriter out, ColumnPlan plan);
  base::Status write_bytes(const uint8_t* data, size_t size);

  std::string key_;
  std::string file_;
  BufferedFileWriter out_;
  ColumnPlan plan_;
  uint64_t position_ = 0;
  uint64_t index_rows_ = 0;  // rows of the index written so far
  uint64_t next_column_ = 0;
  uint64_t column_bytes_ = 0;
  bool in_column_ = false;
};

// Writes folder/"store.json": {"version":1,"boats":[...]} in compact JSON.
base::Status write_store_index(const std::filesystem::path& folder, const std::vector<BoatEntry>& boats);

}  // namespace datasource
