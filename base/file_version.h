#pragma once
// One version of a file: its identity on its file system, its size and its modification time.
// A program that saves by renaming a new file over the old one changes the identity, one that
// writes into the file changes its size or time, so a file that still has the version read
// earlier is, for all practical purposes, the same file with the same bytes.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace base {

struct FileVersion {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;

  bool operator==(const FileVersion&) const = default;
};

// The version of the open file; none when it cannot be looked at.
std::optional<FileVersion> file_version_of(int fd);

// The version of what stands at `path` now (the file a link leads to), read from its name alone:
// a file this process may not read, a FIFO, or a process with no descriptor left has one too.
// None when nothing stands there (the path, or a folder on its way, does not exist); an error
// when something does that cannot be looked at.
Result<std::optional<FileVersion>> file_version_at(const std::filesystem::path& path);

}  // namespace base
