#pragma once
// One boat's ".cols" file, written once in an order planned beforehand: the time index (64-bit
// floats) at offset 0, then each column at the next multiple of 8, as 32-bit or 64-bit floats.
// A column with long runs of missing rows stores only its other rows, followed (at the next
// multiple of 8) by its table of pieces. The writer refuses every write that strays from the
// plan. "store.json" lists the finished files, with the tables of pieces beside their columns.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "datasource/colstore/column_pieces.h"
#include "datasource/document/channel_index.h"
#include "datasource/zip/buffered_file_writer.h"

namespace datasource {

struct PlannedColumn {
  std::string name;
  bool is_f64 = false;
};

struct ColumnPlan {
  uint64_t rows = 0;
  std::vector<PlannedColumn> columns;  // in file order
};

// Where a column laid out in pieces keeps its table of pieces.
struct PiecesTable {
  uint64_t offset = 0;  // bytes into the column file
  uint64_t count = 0;
};

// A finished column file: its index entry (a column in pieces has `len` rows, of which it
// stores fewer values) and the tables of pieces of its columns, in the entry's order.
struct WrittenBoat {
  BoatEntry entry;
  std::vector<std::optional<PiecesTable>> pieces;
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
  // Values of the open column, in its width.
  base::Status write_chunk(std::span<const uint8_t> bytes);
  // Rows of the open column the file holds no value for.
  base::Status write_missing(uint64_t count);
  base::Status end_column();
  // Checks that the plan was met and writes out the buffer.
  base::Result<WrittenBoat> finish() &&;

 private:
  ColumnWriter(std::string key, std::string file, BufferedFileWriter out, ColumnPlan plan);
  base::Status write_bytes(const uint8_t* data, size_t size);
  base::Status write_nan(uint64_t count);
  base::Status align();

  std::string key_;
  std::string file_;
  BufferedFileWriter out_;
  ColumnPlan plan_;
  uint64_t position_ = 0;
  uint64_t index_rows_ = 0;  // rows of the index written so far
  std::vector<ColumnEntry> written_;
  std::vector<std::optional<PiecesTable>> pieces_;
  std::optional<PieceBuilder> column_;  // the open column
};

// Writes folder/"store.json": {"version":1,"boats":[...]} in compact JSON; a column in pieces
// has "pieces_offset" and "pieces" after its other members.
base::Status write_store_index(const std::filesystem::path& folder, const std::vector<WrittenBoat>& boats);

}  // namespace datasource
