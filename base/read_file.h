#pragma once
// Reading a whole file into memory, and opening files a user or a peer named.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace base {

// An open, read-only descriptor of a regular file, closed with the record.
class RegularFileHandle {
 public:
  RegularFileHandle() = default;
  RegularFileHandle(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  RegularFileHandle(RegularFileHandle&& other) noexcept;
  RegularFileHandle& operator=(RegularFileHandle&& other) noexcept;
  RegularFileHandle(const RegularFileHandle&) = delete;
  RegularFileHandle& operator=(const RegularFileHandle&) = delete;
  ~RegularFileHandle();

  int fd() const { return fd_; }
  // The length the file had when it was opened.
  std::uint64_t size() const { return size_; }
  // Hands the descriptor over: the record no longer closes it.
  int release();

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// The reason open_regular_file gives for a FIFO, a device, a socket or a folder.
inline constexpr std::string_view kNotARegularFile = "not a regular file";

// Opens `path` for reading and refuses anything that is not a regular file. The open does not
// wait (a FIFO without a writer cannot hold it) and the type is checked on the open descriptor,
// so a FIFO, a device such as /dev/zero, a socket or a folder is refused before a byte is read;
// the descriptor handed back blocks as usual. Errors are the reason alone: the system's text, or
// "not a regular file".
Result<RegularFileHandle> open_regular_file(const std::filesystem::path& path);

// The file's complete contents; on failure "read {path}: {reason}", where the reason is the
// system's text, "not a regular file", or "file is larger than {max_bytes} bytes" when it holds
// more than `max_bytes`.
Result<std::vector<std::uint8_t>> read_file_bytes(
    const std::filesystem::path& path, std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());

// The same for a file opened with open_regular_file, read from where its descriptor stands;
// `path` names it in errors.
Result<std::vector<std::uint8_t>> read_open_file(
    const RegularFileHandle& file, const std::filesystem::path& path,
    std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());

}  // namespace base
