#pragma once
// One version of a file as the folder watch tells versions apart: the file's identity on its
// file system, its size and its modification time (base::FileVersion). An editor that saves by
// renaming a new file over the old one changes the identity, so that is a new version too.

#include <filesystem>
#include <optional>

#include "base/file_version.h"

namespace tavio {

struct FileStamp : base::FileVersion {
  bool operator==(const FileStamp&) const = default;

  // Whether `candidate` is a version other than the `recorded` one and the `other` one (an
  // absent stamp is equal to no stamp).
  static bool changed(const std::optional<FileStamp>& recorded, const std::optional<FileStamp>& other,
                      const FileStamp& candidate);
  // The same for a candidate that may be absent: an absent candidate differs from nothing.
  static bool differs(const std::optional<FileStamp>& first, const std::optional<FileStamp>& second,
                      const std::optional<FileStamp>& candidate);
};

// The stamp of what stands at the path now, read from its name alone (base::file_version_at): a
// file this process may not read has one too. None when nothing stands there, or when what does
// cannot be looked at.
std::optional<FileStamp> file_stamp_of(const std::filesystem::path& path);
// The same, telling a path where something stands that cannot be looked at (an error) from one
// where nothing does (none).
base::Result<std::optional<FileStamp>> examined_file_stamp(const std::filesystem::path& path);

}  // namespace tavio
