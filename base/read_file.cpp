#include "base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/byte_buffer.h"

namespace base {

namespace {

std::string system_text(int err) { return std::generic_category().message(err); }

Error read_error(const std::filesystem::path& path, const std::string& reason) {
  return make_error(fmt::format("read {}: {}", path.string(), reason));
}

}  // namespace

RegularFileHandle::RegularFileHandle(RegularFileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

RegularFileHandle& RegularFileHandle::operator=(RegularFileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

RegularFileHandle::~RegularFileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

int RegularFileHandle::release() { return std::exchange(fd_, -1); }

Result<RegularFileHandle> open_regular_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    // A socket cannot be opened at all ("No such device or address"); it is told as what it is.
    struct stat st {};
    if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      return make_error(std::string(kNotARegularFile));
    }
    return make_error(system_text(err));
  }
  RegularFileHandle handle(fd, 0);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return make_error(system_text(errno));
  if (!S_ISREG(st.st_mode)) return make_error(std::string(kNotARegularFile));
  // Reads of a regular file never wait anyway; the flag is cleared so that the descriptor
  // behaves as any other for the code it is handed to.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return make_error(system_text(errno));
  return RegularFileHandle(handle.release(), static_cast<std::uint64_t>(st.st_size));
}

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::uint64_t max_bytes) {
  auto file = open_regular_file(path);
  if (!file) return read_error(path, file.error());
  return read_open_file(*file, path, max_bytes);
}

Result<std::vector<std::uint8_t>> read_open_file(const RegularFileHandle& file, const std::filesystem::path& path,
                                                 std::uint64_t max_bytes) {
  const auto too_large = [&] { return read_error(path, fmt::format("file is larger than {} bytes", max_bytes)); };
  if (file.size() > max_bytes) return too_large();
  // The size is a hint: the file may grow or shrink while it is read, and some files (/proc)
  // report no size at all.
  std::vector<std::uint8_t> bytes = make_byte_buffer(static_cast<std::size_t>(file.size()));
  std::size_t used = 0;
  std::uint8_t spill[65536];
  for (;;) {
    // Fill the buffer sized from the file's length; once it is full, read into a small spill
    // area so that a file that ends where it said costs no reallocation.
    const bool full = used == bytes.size();
    std::uint8_t* dst = full ? spill : bytes.data() + used;
    const std::size_t room = full ? sizeof spill : bytes.size() - used;
    const ssize_t n = ::read(file.fd(), dst, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      return read_error(path, system_text(errno));
    }
    if (n == 0) break;
    if (full) bytes.insert(bytes.end(), spill, spill + n);
    used += static_cast<std::size_t>(n);
    // A file that grows while it is read is held to the same bound.
    if (used > max_bytes) return too_large();
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace base
