#include "base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "base/byte_buffer.h"

namespace base {

namespace {

Error read_error(const std::filesystem::path& path, int err) {
  return make_error(fmt::format("read {}: {}", path.string(), std::generic_category().message(err)));
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return read_error(path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return read_error(path, err);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return read_error(path, EISDIR);
  }
  // The size is a hint: the file may grow or shrink while it is read, and some files (pipes,
  // /proc) report no size at all.
  std::vector<std::uint8_t> bytes = make_byte_buffer(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
  std::size_t used = 0;
  std::uint8_t spill[65536];
  for (;;) {
    // Fill the buffer sized from the file's length; once it is full, read into a small spill
    // area so that a file that ends where it said costs no reallocation.
    const bool full = used == bytes.size();
    std::uint8_t* dst = full ? spill : bytes.data() + used;
    const std::size_t room = full ? sizeof spill : bytes.size() - used;
    const ssize_t n = ::read(fd, dst, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return read_error(path, err);
    }
    if (n == 0) break;
    if (full) bytes.insert(bytes.end(), spill, spill + n);
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(used);
  return bytes;
}

}  // namespace base
