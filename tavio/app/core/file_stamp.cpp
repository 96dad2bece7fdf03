#include "tavio/app/core/file_stamp.h"

namespace tavio {

std::optional<FileStamp> file_stamp_of(const std::filesystem::path& path) {
  const std::optional<base::FileVersion> version = base::file_version_at(path);
  if (!version) return std::nullopt;
  return FileStamp{*version};
}

bool FileStamp::changed(const std::optional<FileStamp>& recorded, const std::optional<FileStamp>& other,
                        const FileStamp& candidate) {
  return recorded != candidate && other != candidate;
}

bool FileStamp::differs(const std::optional<FileStamp>& first, const std::optional<FileStamp>& second,
                        const std::optional<FileStamp>& candidate) {
  return candidate && changed(first, second, *candidate);
}

}  // namespace tavio
