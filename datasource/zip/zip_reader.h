#pragma once
// The document archive reader: a zip archive held whole in memory, with stored and Deflate
// members and without zip64 (the subset ZipWriter produces, which other zip tools also read
// and write).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace datasource {

// One central-directory record, with only the fields the reader uses.
struct ZipEntry {
  std::string name;  // UTF-8, every invalid sequence replaced by U+FFFD
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
};

// One archive held in memory; immutable after parsing, so any number of threads may read it.
struct ZipArchive {
  std::vector<std::uint8_t> bytes;
  std::vector<ZipEntry> entries;  // in central-directory order
};

// One member as stored, for copying it unchanged into a new archive.
struct StoredZipMember {
  std::string name;
  std::span<const std::uint8_t> raw;  // a view into the archive's bytes
  std::uint64_t uncompressed_size = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t method = 0;
};

base::Result<ZipArchive> parse_zip_archive(std::vector<std::uint8_t> bytes);

// Reads the whole file ("read {path}: {error}") and parses it.
base::Result<ZipArchive> open_zip_file(const std::filesystem::path& path);

// The entry's stored (possibly compressed) bytes, as a view into the archive's bytes.
base::Result<std::span<const std::uint8_t>> zip_entry_raw_bytes(const ZipArchive& archive, const ZipEntry& entry);

// The uncompressed contents of the first member named exactly `name`. The contents must have the
// size and CRC-32 the central directory declares.
base::Result<std::vector<std::uint8_t>> read_zip_entry(const ZipArchive& archive, std::string_view name);

// Every member as stored, in entry order; the first member whose bytes cannot be reached ends it
// with that member's error.
base::Result<std::vector<StoredZipMember>> collect_zip_entries(const ZipArchive& archive);

}  // namespace datasource
