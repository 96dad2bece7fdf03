/*
 * Declares the JSON records of two index formats and their parsers. A Metadata holds a map from
 * channel name to ColumnMeta plus one IndexMeta. A StoreIndex lists BoatEntry records, and each of
 * those lists ColumnEntry records. json_members sets each record's member names and whether each
 * member is required or optional. The same value, dtype, is optional in ColumnMeta and IndexMeta
 * but required in ColumnEntry.
 */
#pragma once
// The small index files of the boats' channel data: a data segment's "_metadata.json" and
// the column store's "store.json". Read only; their values are checked by whoever opens the
// data.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "base/result.h"

namespace datasource {

// Both members are optional, so a column with neither still reads; the code that opens the data
// must cope with a missing href or dtype.
struct ColumnMeta {
  std::optional<std::string> href;   // the segment member holding the values
  std::optional<std::string> dtype;  // "float32" or "float64"

  static constexpr std::string_view json_name = "ColumnMeta";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("href", &ColumnMeta::href), optional("dtype", &ColumnMeta::dtype));
  }
  TAVIO_JSON_RECORD(ColumnMeta)
  bool operator==(const ColumnMeta&) const = default;
};

// Only href is required.
struct IndexMeta {
  std::string href;  // the segment member holding the time index
  std::optional<std::string> dtype;

  static constexpr std::string_view json_name = "IndexMeta";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("href", &IndexMeta::href), optional("dtype", &IndexMeta::dtype));
  }
  TAVIO_JSON_RECORD(IndexMeta)
  bool operator==(const IndexMeta&) const = default;
};

// All four members are required; the version is read but not checked here.
struct Metadata {
  uint32_t version = 0;
  uint64_t length = 0;                       // rows of the segment
  std::map<std::string, ColumnMeta> columns;  // by channel name; a repeated name keeps the last
  IndexMeta index;

  static constexpr std::string_view json_name = "Metadata";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("version", &Metadata::version),
                           required("length", &Metadata::length),
                           required("columns", &Metadata::columns),
                           required("index", &Metadata::index));
  }
  TAVIO_JSON_RECORD(Metadata)
  bool operator==(const Metadata&) const = default;
};

// offset counts bytes while len counts values, so the column spans len times the value size from
// offset. With four-byte values, len 100 covers 400 bytes.
struct ColumnEntry {
  std::string name;
  uint64_t offset = 0;  // bytes into the column file
  uint64_t len = 0;     // values, not bytes
  std::string dtype;

  static constexpr std::string_view json_name = "ColumnEntry";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("name", &ColumnEntry::name), required("offset", &ColumnEntry::offset),
                           required("len", &ColumnEntry::len), required("dtype", &ColumnEntry::dtype));
  }
  TAVIO_JSON_RECORD(ColumnEntry)
  bool operator==(const ColumnEntry&) const = default;
};

// All six members are required.
struct BoatEntry {
  std::string key;
  std::string file;
  uint64_t rows = 0;
  uint64_t bytes = 0;
  uint64_t index_offset = 0;
  std::vector<ColumnEntry> columns;

  static constexpr std::string_view json_name = "BoatEntry";
  static auto json_members() {
    using namespace base::json;
    // The JSON names are written in snake case, as in "index_offset", unlike the camelCase names
    // of the document records.
    return std::make_tuple(required("key", &BoatEntry::key), required("file", &BoatEntry::file),
                           required("rows", &BoatEntry::rows), required("bytes", &BoatEntry::bytes),
                           required("index_offset", &BoatEntry::index_offset),
                           required("columns", &BoatEntry::columns));
  }
  TAVIO_JSON_RECORD(BoatEntry)
  bool operator==(const BoatEntry&) const = default;
};

struct StoreIndex {
  uint32_t version = 0;
  std::vector<BoatEntry> boats;

  static constexpr std::string_view json_name = "StoreIndex";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("version", &StoreIndex::version),
                           required("boats", &StoreIndex::boats));
  }
  TAVIO_JSON_RECORD(StoreIndex)
  bool operator==(const StoreIndex&) const = default;
};

// Unlike the document parsers, both read without a record budget.
base::Result<Metadata> parse_segment_metadata(std::string_view bytes);
base::Result<StoreIndex> parse_store_index(std::string_view bytes);

}  // namespace datasource
