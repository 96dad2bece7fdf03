#pragma once
// A file written through a buffer (8192 bytes unless asked otherwise): the output of a document
// save, and of the column store's files.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "datasource/zip/byte_sink.h"
#include "datasource/zip/file_ops.h"

namespace datasource {

class BufferedFileWriter final : public ByteSink {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  // Creates a new file, readable and writable by its owner only. It never opens a file that is
  // already there, nor follows a symbolic link in its place: "create {path}: {error}".
  static base::Result<BufferedFileWriter> create_new(const std::filesystem::path& path,
                                                    const FileOps& ops = system_file_ops(),
                                                    std::size_t buffer_size = kBufferSize);

  // Takes over an open file descriptor.
  explicit BufferedFileWriter(int fd, const FileOps& ops = system_file_ops(), std::size_t buffer_size = kBufferSize)
      : BufferedFileWriter(fd, ops, std::make_unique_for_overwrite<std::uint8_t[]>(buffer_size), buffer_size) {}
  BufferedFileWriter(BufferedFileWriter&& other) noexcept;
  BufferedFileWriter& operator=(BufferedFileWriter&&) = delete;
  // Writes out what is still buffered (errors are lost: call close() to see them) and closes.
  ~BufferedFileWriter() override;

  base::Status write(std::span<const std::uint8_t> bytes) override;
  // Lets the system copy the bytes of `source` where it can (no page of them passes through
  // this process); reads them a piece at a time and writes them where it cannot. Copies that lie
  // end to end in the source, with only small writes between them, are made at flush() as one.
  base::Status copy(const FileRange& source) override;
  // Writes out the buffered bytes and the copies put off.
  base::Status flush() override;
  // From now on, asks the system to start putting the written bytes on the storage device each
  // time `step` more of them are in their final place, for a file that will be synced: the
  // device then writes while the rest is still being copied, and the sync finds little left.
  // 0 stops it.
  void start_writeback_every(std::uint64_t step);
  // Asks the system to put the written bytes on the storage device.
  base::Status sync();
  // Flushes and closes; the writer cannot be used afterwards.
  base::Status close();
  // The open descriptor, or -1 after close().
  int fd() const { return fd_; }

 private:
  // One stretch of a source file copied as a whole: the system makes a call per copy slowly
  // next to one call for the stretch (a document's members are hundreds of small copies). The
  // bytes written between the copies (a member's header) fill the gaps between them in the
  // source and are laid over the copied stretch afterwards.
  struct CopyPiece {
    std::uint64_t copied = 0;           // the length of a copy, whose bytes lie in the source,
    std::vector<std::uint8_t> written;  // or bytes written over a gap
    std::uint64_t size() const { return written.empty() ? copied : written.size(); }
  };
  struct CopyRun {
    int fd = -1;
    std::uint64_t start = 0;               // where the stretch begins in the source
    std::uint64_t length = 0;              // up to the end of its last copy
    std::vector<CopyPiece> pieces;         // the stretch's bytes, in order
    std::vector<std::uint8_t> tail;        // written since the last copy: a gap if a copy follows
  };

  BufferedFileWriter(int fd, const FileOps& ops, std::unique_ptr<std::uint8_t[]> buffer, std::size_t buffer_size)
      : ops_(&ops), fd_(fd), buffer_(std::move(buffer)), buffer_size_(buffer_size) {}

  base::Status write_through(std::span<const std::uint8_t> bytes);
  base::Status write_at(std::span<const std::uint8_t> bytes, std::uint64_t offset);
  base::Status flush_run();
  // Starts the writeback of what is in place once `writeback_step_` more bytes are.
  void note_in_place();

  const FileOps* ops_;
  int fd_ = -1;
  std::size_t used_ = 0;
  // Left uninitialised: only what is written into it is read (a column-store file of a few bytes
  // does not pay for clearing 256 KiB).
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffer_size_ = 0;
  std::optional<CopyRun> run_;
  std::uint64_t writeback_step_ = 0;
  std::uint64_t end_ = 0;           // the file's size so far
  std::uint64_t written_back_ = 0;  // the writeback has been started up to here
};

}  // namespace datasource
