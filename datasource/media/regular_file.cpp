/*
 * Holds a descriptor from base::open_regular_file as a move-only owner that closes it once, and
 * reads from it by position with pread, so reads never share a file offset. read_file_capped uses
 * open and read_at to load a whole file, bounding both the size seen at open and the number of
 * bytes actually read.
 */
#include "datasource/media/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "base/read_file.h"

namespace datasource {

base::Result<RegularFile> RegularFile::open(const std::filesystem::path& path) {
  auto file = base::open_regular_file(path);
  if (!file) return base::make_error(fmt::format("open {}: {}", path.string(), file.error()));
  const std::uint64_t size = file->size();
  return RegularFile(file->release(), size);
}

// The moved-from object is left with -1, so its destructor leaves the descriptor that now belongs
// here open.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

base::Result<std::size_t> RegularFile::read_at(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
  std::size_t done = 0;
  while (done < count) {
    // pread takes a signed off_t, so an offset past INT64_MAX ends the read as if at the end of
    // the file.
    if (offset + done > static_cast<std::uint64_t>(INT64_MAX)) break;
    ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::make_error(std::strerror(errno));
    }
    // Zero means end of file, which returns a short count and not an error.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

base::Result<Bytes> read_file_capped(const std::filesystem::path& path, std::uint64_t max_bytes) {
  auto file = RegularFile::open(path);
  if (!file) return std::move(file).take_error();
  auto too_large = [&] {
    return base::make_error(fmt::format("{}: file is larger than {} bytes", path.string(), max_bytes));
  };
  if (file->size() > max_bytes) return too_large();
  // One byte more than allowed is asked for, so a file that grew since it was opened is caught.
  Bytes bytes(static_cast<std::size_t>(file->size()) + 1);
  std::size_t have = 0;
  for (;;) {
    auto n = file->read_at(have, bytes.data() + have, bytes.size() - have);
    if (!n) return base::make_error(fmt::format("{}: {}", path.string(), n.error()));
    have += *n;
    // Checked on every pass, so a file that grew past the cap after it was opened is refused.
    if (have > max_bytes) return too_large();
    if (have < bytes.size()) break;
    // A full buffer may mean the file grew, so the buffer doubles, capped at max_bytes + 1.
    // Example: 100 bytes at open with a cap of 1000 asks for 101; if all 101 arrive, the buffer
    // becomes 202 and reading goes on until a read comes up short.
    bytes.resize(std::min<std::uint64_t>(bytes.size() * 2, max_bytes + 1));
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace datasource
