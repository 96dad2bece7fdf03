#include "datasource/zip/buffered_file_writer.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace datasource {

namespace {

base::Error system_error(int err) { return base::make_error(std::generic_category().message(err)); }

}  // namespace

base::Result<BufferedFileWriter> BufferedFileWriter::create_new(const std::filesystem::path& path,
                                                                const FileOps& ops, std::size_t buffer_size) {
  int fd = -1;
  if (const int err = ops.create_new(path, fd); err != 0) {
    return base::make_error(fmt::format("create {}: {}", path.string(), std::generic_category().message(err)));
  }
  return BufferedFileWriter(fd, ops, buffer_size);
}

BufferedFileWriter::BufferedFileWriter(BufferedFileWriter&& other) noexcept
    : ops_(other.ops_), fd_(other.fd_), used_(other.used_), buffer_(std::move(other.buffer_)) {
  other.fd_ = -1;
  other.used_ = 0;
}

BufferedFileWriter::~BufferedFileWriter() { (void)close(); }

base::Status BufferedFileWriter::write_through(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return system_error(EBADF);
  while (!bytes.empty()) {
    const ssize_t n = ops_->write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (n == -EINTR) continue;
      return system_error(static_cast<int>(-n));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

base::Status BufferedFileWriter::write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() <= buffer_.size() - used_) {
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return {};
  }
  if (auto status = flush(); !status) return status;
  // Large writes skip the buffer rather than being copied through it.
  if (bytes.size() >= buffer_.size()) return write_through(bytes);
  std::memcpy(buffer_.data(), bytes.data(), bytes.size());
  used_ = bytes.size();
  return {};
}

namespace {

// The answers of a copy the system cannot make between these two files (another file system,
// a kernel or file system without it); the bytes are written instead.
bool copy_unsupported(ssize_t n) {
  return n == -EXDEV || n == -ENOSYS || n == -EOPNOTSUPP || n == -ENOTSUP || n == -EINVAL || n == -EBADF;
}

}  // namespace

base::Status BufferedFileWriter::copy(const FileRange& source, std::span<const std::uint8_t> bytes) {
  if (source.fd < 0 || bytes.size() < buffer_.size()) return write(bytes);
  if (auto status = flush(); !status) return status;
  std::uint64_t offset = source.offset;
  while (!bytes.empty()) {
    const ssize_t n = ops_->copy_range(source.fd, offset, fd_, bytes.size());
    if (n == -EINTR) continue;
    // A source shorter than promised or a copy refused: the rest is written from the bytes.
    if (n == 0 || copy_unsupported(n)) return write_through(bytes);
    if (n < 0) return system_error(static_cast<int>(-n));
    offset += static_cast<std::uint64_t>(n);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

base::Status BufferedFileWriter::flush() {
  const std::size_t pending = used_;
  used_ = 0;
  return write_through({buffer_.data(), pending});
}

base::Status BufferedFileWriter::sync() {
  if (fd_ < 0) return system_error(EBADF);
  if (const int err = ops_->fsync(fd_); err != 0) return system_error(err);
  return {};
}

base::Status BufferedFileWriter::close() {
  if (fd_ < 0) return {};
  base::Status status = flush();
  if (const int err = ops_->close(fd_); err != 0 && status) status = system_error(err);
  fd_ = -1;
  return status;
}

}  // namespace datasource
