/*
 * Linux implementations of the FileOps calls, each turning failure into its errno value, or -errno
 * for calls that return a count or position. Most wrap a single system call. copy_mode and
 * sync_folder combine several, and copy_mode consults the umask when its model file is missing.
 * system_file_ops hands out one shared default instance; a subclass overrides the calls to make
 * them fail.
 */
#include "datasource/zip/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace datasource {

namespace {

// The process's umask, read without changing it (umask() would, for every thread).
mode_t current_umask() {
  // Reads the Umask line of /proc/self/status as octal; when the file or line is missing or cannot
  // be parsed, 022 is assumed.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        // stoul skips the whitespace after the label, and the mask keeps only the permission bits.
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
      } catch (...) {
        break;
      }
    }
  }
  return 022;
}

}  // namespace

int FileOps::create_new(const std::filesystem::path& path, int& fd) const {
  // O_EXCL with O_CREAT refuses any name that already exists, and O_NOFOLLOW refuses a symbolic
  // link. O_CLOEXEC keeps the descriptor out of programs that are executed.
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  return fd < 0 ? errno : 0;
}

ssize_t FileOps::write(int fd, const void* data, std::size_t size) const {
  const ssize_t n = ::write(fd, data, size);
  return n < 0 ? -errno : n;
}

ssize_t FileOps::copy_range(int from_fd, std::uint64_t from_offset, int to_fd, std::size_t size) const {
  auto offset = static_cast<off64_t>(from_offset);
  // A null destination offset writes at, and advances, to_fd's own position. The source is read
  // through a local offset, so from_fd's position does not move.
  const ssize_t n = ::copy_file_range(from_fd, &offset, to_fd, nullptr, size, 0);
  return n < 0 ? -errno : n;
}

ssize_t FileOps::write_at(int fd, const void* data, std::size_t size, std::uint64_t offset) const {
  const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
  return n < 0 ? -errno : n;
}

int FileOps::start_writeback(int fd, std::uint64_t offset, std::uint64_t length) const {
  // SYNC_FILE_RANGE_WRITE only starts writing the dirty pages of the range and does not wait for
  // them.
  const int done =
      ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
  return done == 0 ? 0 : errno;
}

std::int64_t FileOps::position(int fd) const {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return at < 0 ? -errno : at;
}

int FileOps::fsync(int fd) const { return ::fsync(fd) == 0 ? 0 : errno; }

int FileOps::close(int fd) const { return ::close(fd) == 0 ? 0 : errno; }

int FileOps::copy_mode(int fd, const std::filesystem::path& like) const {
  struct stat st {};
  if (::stat(like.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    // A missing model file gets the mode a new file would get under the umask: 0666 & ~022 = 0644.
    return ::fchmod(fd, 0666 & ~current_umask()) == 0 ? 0 : errno;
  }
  // The group only where the owner may choose it; the mode whatever happens with the group.
  (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  // Only the permission bits are copied; setuid, setgid and sticky bits are masked off.
  return ::fchmod(fd, st.st_mode & 0777) == 0 ? 0 : errno;
}

int FileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) const {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileOps::exchange(const std::filesystem::path& a, const std::filesystem::path& b) const {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

int FileOps::rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to) const {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int FileOps::unlink(const std::filesystem::path& path) const { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int FileOps::sync_folder(const std::filesystem::path& folder) const {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // The close result is dropped; the fsync error is what is returned.
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

const FileOps& system_file_ops() {
  // A function-local static, built once on first use; C++11 makes that initialisation thread-safe.
  static const FileOps ops;
  return ops;
}

}  // namespace datasource
