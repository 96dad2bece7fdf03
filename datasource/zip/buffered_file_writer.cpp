#include "datasource/zip/buffered_file_writer.h"

#include <algorithm>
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
    : ops_(other.ops_),
      fd_(other.fd_),
      used_(other.used_),
      buffer_(std::move(other.buffer_)),
      buffer_size_(other.buffer_size_),
      run_(std::move(other.run_)),
      writeback_step_(std::exchange(other.writeback_step_, 0)),
      end_(other.end_),
      written_back_(other.written_back_) {
  other.fd_ = -1;
  other.used_ = 0;
  other.buffer_size_ = 0;
  other.run_.reset();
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
    end_ += static_cast<std::uint64_t>(n);
  }
  note_in_place();
  return {};
}

base::Status BufferedFileWriter::write_at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ops_->write_at(fd_, bytes.data(), bytes.size(), offset);
    if (n == -EINTR) continue;
    if (n < 0) return system_error(static_cast<int>(-n));
    if (n == 0) return system_error(EIO);
    offset += static_cast<std::uint64_t>(n);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

base::Status BufferedFileWriter::write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (run_) {
    if (run_->tail.size() + bytes.size() <= buffer_size_) {
      run_->tail.insert(run_->tail.end(), bytes.begin(), bytes.end());
      return {};
    }
    if (auto status = flush_run(); !status) return status;
  }
  if (bytes.size() <= buffer_size_ - used_) {
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return {};
  }
  if (auto status = flush(); !status) return status;
  // Large writes skip the buffer rather than being copied through it.
  if (bytes.size() >= buffer_size_) return write_through(bytes);
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  used_ = bytes.size();
  return {};
}

namespace {

// The answers of a copy the system cannot make between these two files (another file system,
// a kernel or file system without it); the bytes are written instead.
bool copy_unsupported(ssize_t n) {
  return n == -EXDEV || n == -ENOSYS || n == -EOPNOTSUPP || n == -ENOTSUP || n == -EINVAL || n == -EBADF;
}

// Calls `take(bytes, start)` for the bytes of every piece of `run` (only those written over a
// gap when `written_only`) that overlap the run's bytes [lo, hi), with `start` the run offset
// of the first byte given.
template <class Run, class F>
void for_piece_bytes(const Run& run, std::uint64_t lo, std::uint64_t hi, bool written_only, F take) {
  std::uint64_t piece_start = 0;
  for (const auto& piece : run.pieces) {
    if (piece_start >= hi) return;
    const std::span<const std::uint8_t> bytes = piece.written.empty() ? piece.copied : std::span(piece.written);
    const std::uint64_t piece_end = piece_start + bytes.size();
    if (piece_end > lo && (!written_only || !piece.written.empty())) {
      const std::uint64_t from = std::max(lo, piece_start);
      const std::uint64_t to = std::min(hi, piece_end);
      take(bytes.subspan(static_cast<std::size_t>(from - piece_start), static_cast<std::size_t>(to - from)), from);
    }
    piece_start = piece_end;
  }
}

}  // namespace

base::Status BufferedFileWriter::copy(const FileRange& source, std::span<const std::uint8_t> bytes) {
  if (source.fd < 0 || bytes.size() < buffer_size_) return write(bytes);
  if (run_ && run_->fd == source.fd && source.offset == run_->start + run_->length + run_->tail.size()) {
    run_->length += run_->tail.size() + bytes.size();
    if (!run_->tail.empty()) run_->pieces.push_back({{}, std::exchange(run_->tail, {})});
    run_->pieces.push_back({bytes, {}});
    return {};
  }
  if (auto status = flush(); !status) return status;
  run_ = CopyRun{source.fd, source.offset, bytes.size(), {{bytes, {}}}, {}};
  return {};
}

base::Status BufferedFileWriter::flush_run() {
  if (!run_) return {};
  const CopyRun run = std::move(*run_);
  run_.reset();
  const std::int64_t at = ops_->position(fd_);
  if (at < 0) return system_error(static_cast<int>(-at));
  // A stretch at a time, each made whole (the bytes written between the copies laid over it)
  // before its writeback may start.
  const std::uint64_t step = writeback_step_ != 0 ? writeback_step_ : run.length;
  std::uint64_t copied = 0;
  for (bool copying = true; copying && copied < run.length;) {
    const std::uint64_t from = copied;
    const std::uint64_t to = run.length - from > step ? from + step : run.length;
    while (copied < to) {
      const ssize_t n = ops_->copy_range(run.fd, run.start + copied, fd_, static_cast<std::size_t>(to - copied));
      if (n == -EINTR) continue;
      // A source shorter than promised or a copy refused: the rest is written from the bytes.
      if (n == 0 || copy_unsupported(n)) {
        copying = false;
        break;
      }
      if (n < 0) return system_error(static_cast<int>(-n));
      copied += static_cast<std::uint64_t>(n);
      end_ += static_cast<std::uint64_t>(n);
    }
    base::Status laid;
    for_piece_bytes(run, from, copied, true, [&](std::span<const std::uint8_t> bytes, std::uint64_t start) {
      if (laid) laid = write_at(bytes, static_cast<std::uint64_t>(at) + start);
    });
    if (!laid) return laid;
    note_in_place();
  }
  base::Status written;
  for_piece_bytes(run, copied, run.length, false, [&](std::span<const std::uint8_t> bytes, std::uint64_t) {
    if (written) written = write_through(bytes);
  });
  if (!written) return written;
  return write(run.tail);
}

void BufferedFileWriter::start_writeback_every(std::uint64_t step) {
  writeback_step_ = 0;
  if (step == 0 || fd_ < 0) return;
  const std::int64_t at = ops_->position(fd_);
  if (at < 0) return;
  writeback_step_ = step;
  end_ = static_cast<std::uint64_t>(at);
  written_back_ = 0;
}

void BufferedFileWriter::note_in_place() {
  if (writeback_step_ == 0 || end_ - written_back_ < writeback_step_) return;
  // Only a head start: where the system cannot give it, the sync at the end writes it all.
  (void)ops_->start_writeback(fd_, written_back_, end_ - written_back_);
  written_back_ = end_;
}

base::Status BufferedFileWriter::flush() {
  if (auto status = flush_run(); !status) return status;
  const std::size_t pending = used_;
  used_ = 0;
  return write_through({buffer_.get(), pending});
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
