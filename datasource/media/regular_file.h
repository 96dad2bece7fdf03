#pragma once
// Read-only access to regular files for the media readers. Anything that is not a regular
// file (a FIFO, a device, a directory) is refused before a byte is read, so a scan can never
// block on a pipe or stream from a device.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "datasource/media/bytes.h"

namespace datasource {

class RegularFile {
 public:
  // Errors read "open {path}: {reason}".
  static base::Result<RegularFile> open(const std::filesystem::path& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // The length the file had when it was opened.
  std::uint64_t size() const { return size_; }

  // Reads up to `count` bytes at `offset` into `out`, retrying interrupted reads; fewer bytes
  // only at the end of the file. Errors are the system's text.
  base::Result<std::size_t> read_at(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;

 private:
  RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// The whole file, refused with "{path}: file is larger than {max} bytes" when it holds more than
// `max_bytes`, so an oversized input is an error instead of an allocation.
base::Result<Bytes> read_file_capped(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace datasource
