#pragma once
// The document archive writer: streams members to an output in the order they are added, with
// the central directory kept in memory until finish(). It writes one disk, no zip64, no extra
// fields and no comments; stored or Deflate members; UTF-8 names; one modification time for
// every member. Sizes and CRCs are known before each header is written, so no data descriptors
// are used.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "datasource/zip/byte_sink.h"
#include "datasource/zip/dos_date_time.h"
#include "datasource/zip/zip_codec.h"

namespace datasource {

class ZipWriter {
 public:
  static constexpr std::uint64_t kMaxEntries = 65534;
  static constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
  static constexpr std::size_t kMaxNameBytes = 65535;
  static constexpr int kDeflateLevel = 6;

  // `output` must outlive the writer; `moment` (seconds since 1970) dates every member.
  ZipWriter(ByteSink& output, double moment);

  // Compresses the bytes and writes them as a Deflate member when that is strictly shorter,
  // else stores them.
  base::Status add_file(std::string_view name, std::span<const std::uint8_t> bytes);

  // Writes a member whose data is already in its final form (stored or compressed), such as one
  // copied from another archive.
  base::Status write_entry(std::string_view name, std::uint16_t method, std::uint32_t crc32,
                           std::uint64_t uncompressed_size, std::span<const std::uint8_t> data);
  // The same, for data that lies at `source` in an open file, which the output copies it from;
  // the file must stay as it is until finish().
  base::Status copy_entry(std::string_view name, std::uint16_t method, std::uint32_t crc32,
                          std::uint64_t uncompressed_size, const FileRange& source);

  // Appends the central directory and the end record and flushes the output. Called once, last;
  // the caller then closes the output.
  base::Status finish();

 private:
  // The data is `data`, or the bytes of `source` when there is one.
  base::Status put_entry(std::string_view name, std::uint16_t method, std::uint32_t crc32,
                         std::uint64_t uncompressed_size, std::span<const std::uint8_t> data, const FileRange* source);
  base::Status check_entry(std::string_view name, std::uint64_t uncompressed_size, std::uint64_t data_size) const;

  ByteSink& output_;
  std::vector<std::uint8_t> central_directory_;
  std::uint64_t offset_ = 0;
  std::uint64_t count_ = 0;
  DosDateTime dos_;
  std::vector<std::uint8_t> header_;
  MemberDeflater deflater_{kDeflateLevel};
};

}  // namespace datasource
