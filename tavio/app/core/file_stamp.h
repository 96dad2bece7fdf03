#pragma once
// One version of a file as the folder watch tells versions apart: the file's identity on its
// file system, its size and its modification time. An editor that saves by renaming a new file
// over the old one changes the identity, so that is a new version too.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/file_version.h"

namespace tavio {

struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;

  bool operator==(const FileStamp&) const = default;

  // Whether `candidate` is a version other than the `recorded` one and the `other` one (an
  // absent stamp is equal to no stamp).
  static bool changed(const std::optional<FileStamp>& recorded, const std::optional<FileStamp>& other,
                      const FileStamp& candidate);
  // The same for a candidate that may be absent: an absent candidate differs from nothing.
  static bool differs(const std::optional<FileStamp>& first, const std::optional<FileStamp>& second,
                      const std::optional<FileStamp>& candidate);
};

// The stamp of a file's version as the lower layers tell it.
FileStamp file_stamp_from(const base::FileVersion& version);

// The stamp of the file now; none when it cannot be opened for reading.
std::optional<FileStamp> file_stamp_of(const std::filesystem::path& path);

}  // namespace tavio
