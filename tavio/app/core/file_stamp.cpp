#include "tavio/app/core/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavio {

std::optional<FileStamp> file_stamp_of(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO put in the document's place cannot hold the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                   static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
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
