/*
 * Reads a file's version into a stamp, with or without its read error, and decides whether a stamp
 * is new against two known ones.
 */
#include "tavio/app/core/file_stamp.h"

#include <utility>

namespace tavio {

base::Result<std::optional<FileStamp>> examined_file_stamp(const std::filesystem::path& path) {
  auto version = base::file_version_at(path);
  if (!version.ok()) return std::move(version).take_error();
  // Nothing at the path is a success with no stamp, unlike a read error.
  if (!*version) return std::optional<FileStamp>();
  return std::optional<FileStamp>(FileStamp{**version});
}

std::optional<FileStamp> file_stamp_of(const std::filesystem::path& path) {
  auto stamp = examined_file_stamp(path);
  return stamp.ok() ? *stamp : std::nullopt;
}

bool FileStamp::changed(const std::optional<FileStamp>& recorded, const std::optional<FileStamp>& other,
                        const FileStamp& candidate) {
  // An empty optional is unequal to any value. With recorded A, other none and candidate B the
  // result is true; with candidate A it is false.
  return recorded != candidate && other != candidate;
}

bool FileStamp::differs(const std::optional<FileStamp>& first, const std::optional<FileStamp>& second,
                        const std::optional<FileStamp>& candidate) {
  return candidate && changed(first, second, *candidate);
}

}  // namespace tavio
