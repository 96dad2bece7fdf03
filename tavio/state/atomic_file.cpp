#include "tavio/state/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tavio::state {
namespace {

// Creates the temporary file for this write alone, readable by this user only. Never through
// a link: a name already there (left by a run that died, or planted as a link to another
// file) is removed, the link itself and not what it points to, and the file created afresh.
int create_exclusively(const std::filesystem::path& path) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), kFlags, 0600);
  if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0) fd = ::open(path.c_str(), kFlags, 0600);
  return fd;
}

// Writes every byte and flushes the file to stable storage; 0 or the errno of the failure.
int write_durably(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = create_exclusively(path);
  if (fd < 0) return errno;
  size_t done = 0;
  int err = 0;
  while (done < bytes.size() && err == 0) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
    } else if (errno != EINTR) {
      err = errno;
    }
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

// Makes a completed rename survive a power cut.
void sync_folder(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<ReplaceFailure> replace_file(const std::filesystem::path& file, const std::filesystem::path& temp,
                                           std::string_view bytes) {
  if (const int err = write_durably(temp, bytes); err != 0) {
    ::unlink(temp.c_str());
    return ReplaceFailure{ReplaceFailure::Step::Write, err};
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return ReplaceFailure{ReplaceFailure::Step::Rename, err};
  }
  sync_folder(file.parent_path());
  return std::nullopt;
}

}  // namespace tavio::state
