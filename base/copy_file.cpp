/*
 * Copies a regular file into a newly created file. It first uses copy_file_range so the kernel
 * moves the bytes, and switches to a 1 MiB buffer of read and write calls when the file systems
 * refuse that. The byte count carries across the switch, so bytes the kernel moved earlier stay
 * counted.
 */
#include "base/copy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "base/read_file.h"

namespace base {

namespace {

Error system_error(int err) { return make_error(std::generic_category().message(err)); }

// Closes its descriptor when it leaves scope, so every early error return closes both files.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The plain way, for file systems that cannot copy between each other in the kernel.
Result<std::uint64_t> copy_through_buffer(int in, int out, std::uint64_t done) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error(errno);
    if (n == 0) return done;
    for (ssize_t written = 0; written < n;) {
      const ssize_t w = ::write(out, buffer.data() + written, static_cast<std::size_t>(n - written));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return system_error(errno);
      written += w;
    }
    done += static_cast<std::uint64_t>(n);
  }
}

}  // namespace

Result<std::uint64_t> copy_file_to_new(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Only a regular file is copied: a FIFO or a device would hold the copy forever.
  auto source = open_regular_file(from);
  if (!source) return std::move(source).take_error();
  Descriptor in{source->release()};
  Descriptor out{::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (out.fd < 0) return system_error(errno);
  std::uint64_t done = 0;
  for (;;) {
    const ssize_t n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, std::size_t{1} << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    // These errors mean the kernel will not copy between these files. The buffer path goes on from
    // the current file offsets.
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
      auto copied = copy_through_buffer(in.fd, out.fd, done);
      if (!copied) return copied;
      done = *copied;
      break;
    }
    if (n < 0) return system_error(errno);
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  // The descriptor is taken back from the guard and closed here, so that an error reported by
  // close is returned rather than lost.
  const int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0) return system_error(errno);
  return done;
}

}  // namespace base
