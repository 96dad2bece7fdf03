/*
 * Builds a FileVersion from stat data, taken either from an open descriptor or from a path
 * (following links).
 */
#include "base/file_version.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace base {
namespace {

FileVersion version_of(const struct stat& st) {
  return FileVersion{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<FileVersion> file_version_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return version_of(st);
}

Result<std::optional<FileVersion>> file_version_at(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return std::optional<FileVersion>(version_of(st));
  const int err = errno;
  // A missing file, or a folder on the way that is not a folder, means nothing stands at the path.
  // That is reported as no version rather than as an error.
  if (err == ENOENT || err == ENOTDIR) return std::optional<FileVersion>();
  return make_error(path.string() + ": " + std::generic_category().message(err));
}

}  // namespace base
