#pragma once
// The system calls a document save makes on its files, behind one small interface so that tests
// can make any of them fail (permissions cannot, for a process running as root). Each call
// returns 0 or the errno value; `write` returns the number of bytes written or -errno.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace datasource {

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Creates a new file, owner read/write only; never opens an existing file nor follows a link.
  virtual int create_new(const std::filesystem::path& path, int& fd) const;
  virtual ssize_t write(int fd, const void* data, std::size_t size) const;
  // Copies up to `size` bytes at `from_offset` of `from_fd` to `to_fd`'s position inside the
  // system (copy_file_range); the number of bytes copied or -errno.
  virtual ssize_t copy_range(int from_fd, std::uint64_t from_offset, int to_fd, std::size_t size) const;
  // Writes at `offset` without moving the file's position; bytes written or -errno.
  virtual ssize_t write_at(int fd, const void* data, std::size_t size, std::uint64_t offset) const;
  // Asks the system to start writing the range to the storage device without waiting for it
  // (sync_file_range); 0 or the errno value. Durability still takes fsync.
  virtual int start_writeback(int fd, std::uint64_t offset, std::uint64_t length) const;
  // The file's position, or -errno.
  virtual std::int64_t position(int fd) const;
  virtual int fsync(int fd) const;
  virtual int close(int fd) const;
  // Gives the open file the mode bits, and the group when the caller may, of `like`; a new
  // file's default mode when `like` does not exist.
  virtual int copy_mode(int fd, const std::filesystem::path& like) const;
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) const;
  // Swaps the two names' files in one step (renameat2 with RENAME_EXCHANGE); ENOENT when either
  // name is free, EINVAL or ENOSYS where the file system or kernel cannot.
  virtual int exchange(const std::filesystem::path& a, const std::filesystem::path& b) const;
  // A rename that never replaces (renameat2 with RENAME_NOREPLACE): EEXIST when `to` is taken.
  virtual int rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to) const;
  virtual int unlink(const std::filesystem::path& path) const;
  // Puts a folder's entries on the storage device.
  virtual int sync_folder(const std::filesystem::path& folder) const;
};

// The plain system calls.
const FileOps& system_file_ops();

}  // namespace datasource
