#pragma once
// The document archive reader: a zip archive held whole in memory or mapped from a file this
// process keeps to itself, with stored and Deflate members and without zip64 (the subset
// ZipWriter produces, which other zip tools also read and write). Any other file's structure is
// checked with small reads instead (scan_zip_file).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_mapping.h"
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

// One archive; immutable after parsing, so any number of threads may read it.
struct ZipArchive {
  std::vector<std::uint8_t> bytes;                   // the file's bytes, when held in memory,
  std::shared_ptr<const base::FileMapping> mapping;  // else a mapping of the file
  std::vector<ZipEntry> entries;                     // in central-directory order

  std::span<const std::uint8_t> contents() const {
    return mapping ? mapping->bytes() : std::span<const std::uint8_t>(bytes);
  }
};

// One member as stored, for copying it unchanged into a new archive.
struct StoredZipMember {
  std::string name;
  std::span<const std::uint8_t> raw;  // a view into the archive's contents; empty when read from a file
  std::uint64_t offset = 0;           // where the stored bytes start in the archive
  std::uint64_t stored_size = 0;      // how many there are
  std::uint64_t uncompressed_size = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t method = 0;
};

base::Result<ZipArchive> parse_zip_archive(std::vector<std::uint8_t> bytes);

// Reads the whole file ("read {path}: {error}") and parses it.
base::Result<ZipArchive> open_zip_file(const std::filesystem::path& path);

// Maps the file read-only and parses it, without copying it into memory. Only for files that
// this process writes and keeps to itself (a mapped file that shrinks raises SIGBUS).
base::Result<ZipArchive> map_zip_file(const std::filesystem::path& path);

// Fills `out` with the bytes at `offset`, or fails with an error text.
using ReadAt = std::function<base::Status(std::uint64_t offset, std::span<std::uint8_t> out)>;

// The entries of an archive of `length` bytes read through `read_at`, a few small reads instead
// of the whole archive: the end record, the central directory and every member's local header.
// Gives what parse_zip_archive and collect_zip_entries would: the same entries, or the first
// error either would give.
base::Result<std::vector<ZipEntry>> scan_zip(std::uint64_t length, const ReadAt& read_at);

// scan_zip over a file with pread(); safe whatever happens to the file meanwhile. A read error
// gives "read {path}: {error}".
base::Result<std::vector<ZipEntry>> scan_zip_file(const std::filesystem::path& path);

// Reads an open file with pread(), `path` naming it in errors as scan_zip_file does.
ReadAt file_read_at(int fd, const std::filesystem::path& path);

// The entry's stored (possibly compressed) bytes, as a view into the archive's contents.
base::Result<std::span<const std::uint8_t>> zip_entry_raw_bytes(const ZipArchive& archive, const ZipEntry& entry);

// The uncompressed contents of the first member named exactly `name`. The contents must have the
// size and CRC-32 the central directory declares.
base::Result<std::vector<std::uint8_t>> read_zip_entry(const ZipArchive& archive, std::string_view name);

// Every member as stored, in entry order; the first member whose bytes cannot be reached ends it
// with that member's error.
base::Result<std::vector<StoredZipMember>> collect_zip_entries(const ZipArchive& archive);
// The same for an archive of `length` bytes read through `read_at` (its file) with scan_zip's
// small reads: where each member's stored bytes lie, for copying them from the file (`raw` is
// left empty). Nothing of the file is held in memory but its central directory.
base::Result<std::vector<StoredZipMember>> scan_zip_members(std::uint64_t length, const ReadAt& read_at);

}  // namespace datasource
