#pragma once
// The members "store.json" holds beside its index records: where a column laid out in pieces
// keeps its table of pieces in the boat's column file. This program writes them on the columns
// that need them, in the columns' objects; the index's own reader passes over them, and this one
// reads them alone from the same text.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "base/result.h"

namespace datasource {

struct ColumnPiecesEntry {
  std::optional<uint64_t> pieces_offset;  // bytes into the column file
  std::optional<uint64_t> pieces;         // pieces in the table, 16 bytes each

  static constexpr std::string_view json_name = "ColumnPiecesEntry";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("pieces_offset", &ColumnPiecesEntry::pieces_offset),
                           optional("pieces", &ColumnPiecesEntry::pieces));
  }
  TAVIO_JSON_RECORD(ColumnPiecesEntry)
  bool operator==(const ColumnPiecesEntry&) const = default;
};

struct BoatPiecesEntry {
  std::vector<ColumnPiecesEntry> columns;  // as the boat's `columns` in the index

  static constexpr std::string_view json_name = "BoatPiecesEntry";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("columns", &BoatPiecesEntry::columns));
  }
  TAVIO_JSON_RECORD(BoatPiecesEntry)
  bool operator==(const BoatPiecesEntry&) const = default;
};

struct StorePieces {
  std::vector<BoatPiecesEntry> boats;  // as the index's `boats`

  static constexpr std::string_view json_name = "StorePieces";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("boats", &StorePieces::boats));
  }
  TAVIO_JSON_RECORD(StorePieces)
  bool operator==(const StorePieces&) const = default;
};

base::Result<StorePieces> parse_store_pieces(std::string_view bytes);

}  // namespace datasource
