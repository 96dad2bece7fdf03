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
  // The buffer is had first: once the file exists, nothing may fail before the caller holds it,
  // or no one would close or remove it.
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(buffer_size);
  int fd = -1;
  if (const int err = ops.create_new(path, fd); err != 0) {
    return base::make_error(fmt::format("create {}: {}", path.string(), std::generic_category().message(err)));
  }
  return BufferedFileWriter(fd, ops, std::move(buffer), buffer_size);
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

BufferedFileWriter::~BufferedFileWriter() {
  try {
    (void)close();
  } catch (...) {
    // A copy put off may need memory that is not there (the writer is often destroyed because
    // memory ran out): its bytes are lost, as any error here is, but the descriptor is closed.
    (void)ops_->close(fd_);
    fd_ = -1;
  }
}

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
// a kernel or file system without it); the bytes are read and written instead.
bool copy_unsupported(ssize_t n) {
  return n == -EXDEV || n == -ENOSYS || n == -EOPNOTSUPP || n == -ENOTSUP || n == -EINVAL || n == -EBADF;
}

// Calls `take(piece, from, to, start)` for every piece of `run` that overlaps the run's bytes
// [lo, hi): [from, to) is the overlap and `start` where the piece begins, in run offsets.
template <class Run, class F>
void for_pieces(const Run& run, std::uint64_t lo, std::uint64_t hi, F take) {
  std::uint64_t piece_start = 0;
  for (const auto& piece : run.pieces) {
    if (piece_start >= hi) return;
    const std::uint64_t piece_end = piece_start + piece.size();
    if (piece_end > lo) take(piece, std::max(lo, piece_start), std::min(hi, piece_end), piece_start);
    piece_start = piece_end;
  }
}

}  // namespace

base::Status BufferedFileWriter::copy(const FileRange& source) {
  // A few bytes are read and written as any others.
  if (source.length < buffer_size_) return ByteSink::copy(source);
  if (run_ && run_->fd == source.fd && source.offset == run_->start + run_->length + run_->tail.size()) {
    run_->length += run_->tail.size() + source.length;
    if (!run_->tail.empty()) run_->pieces.push_back({0, std::exchange(run_->tail, {})});
    run_->pieces.push_back({source.length, {}});
    return {};
  }
  if (auto status = flush(); !status) return status;
  run_ = CopyRun{source.fd, source.offset, source.length, {{source.length, {}}}, {}};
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
      // A source shorter than promised or a copy refused: the rest is read and written.
      if (n == 0 || copy_unsupported(n)) {
        copying = false;
        break;
      }
      if (n < 0) return system_error(static_cast<int>(-n));
      copied += static_cast<std::uint64_t>(n);
      end_ += static_cast<std::uint64_t>(n);
    }
    base::Status laid;
    for_pieces(run, from, copied, [&](const CopyPiece& piece, std::uint64_t lo, std::uint64_t hi, std::uint64_t start) {
      if (!laid || piece.written.empty()) return;
      const auto bytes = std::span(piece.written).subspan(static_cast<std::size_t>(lo - start),
                                                          static_cast<std::size_t>(hi - lo));
      laid = write_at(bytes, static_cast<std::uint64_t>(at) + lo);
    });
    if (!laid) return laid;
    note_in_place();
  }
  // What the system did not copy: the copies' bytes read from the source a piece at a time.
  const auto write_piece = [this](std::span<const std::uint8_t> bytes) { return write_through(bytes); };
  base::Status written;
  for_pieces(run, copied, run.length, [&](const CopyPiece& piece, std::uint64_t lo, std::uint64_t hi,
                                          std::uint64_t start) {
    if (!written) return;
    if (piece.written.empty()) {
      written = read_in_pieces({run.fd, run.start + lo, hi - lo}, kReadPiece, write_piece);
    } else {
      written = write_through(std::span(piece.written).subspan(static_cast<std::size_t>(lo - start),
                                                               static_cast<std::size_t>(hi - lo)));
    }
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
  // Closed once, whatever follows: an error text that finds no memory must not leave the number
  // to be closed again, when it may name another thread's file.
  const int fd = std::exchange(fd_, -1);
  if (const int err = ops_->close(fd); err != 0 && status) status = system_error(err);
  return status;
}

}  // namespace datasource
