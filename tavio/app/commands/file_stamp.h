#pragma once
// One version of a file as the folder watch tells versions apart: the file's identity on its
// file system, its size and its modification time. An editor that saves by renaming a new file
// over the old one changes the identity, so that is a new version too.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tavio {

struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file now; none when it cannot be opened for reading.
std::optional<FileStamp> file_stamp_of(const std::filesystem::path& path);

}  // namespace tavio
