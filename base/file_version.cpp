#include "base/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

std::optional<FileVersion> file_version_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileVersion{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

std::optional<FileVersion> file_version_at(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<FileVersion> version = file_version_of(fd);
  ::close(fd);
  return version;
}

}  // namespace base
