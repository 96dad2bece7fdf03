#pragma once
// The files an export makes beside its output. A video is written to a temporary
// "{name}.part-{pid}-{job}" that becomes the output only once it is complete, so a failed,
// cancelled or abandoned export never leaves a broken file under the output's name. Files are
// removed by path only while the path still names the very file this process made (device and
// inode), never following a link.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"

namespace present {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file the path leads to (links followed); none when it cannot be examined.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// Removes the path when it names the file `identity` itself (not a link to it), and, with
// `only_empty`, only while that file is empty. True when it was removed.
bool remove_if_same_file(const std::filesystem::path& path, const FileIdentity& identity, bool only_empty);

// "{output file name}.part-{process id}-{job id}" in the output's folder, the output's file name
// cut short where the whole would be too long for one file name.
std::filesystem::path part_file_path(const std::filesystem::path& output, std::uint64_t job_id);
// "{output file name}.part-{process id}": the temporary of the one photo export, cut the same way.
std::filesystem::path photo_part_file_path(const std::filesystem::path& output);

// The temporaries of running jobs, by job id, so that the queue can remove those of a job that
// died and the program those of jobs still running when it quits. Safe from any thread.
class PartFileRegistry {
 public:
  void add(std::uint64_t job_id, const std::filesystem::path& path, const FileIdentity& identity);
  void forget(std::uint64_t job_id);
  // Removes the job's temporary (when it is still that file) and forgets it.
  void remove(std::uint64_t job_id);
  void remove_all();
  std::size_t size() const;

 private:
  struct Entry {
    std::filesystem::path path;
    FileIdentity identity;
  };
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Entry> entries_;
};

// Where a job records its temporary: its id and the queue's registry (none outside a queue).
struct PartFileSlot {
  std::uint64_t job_id = 0;
  std::shared_ptr<PartFileRegistry> registry;
};

// One export's temporary, created new (never over an existing file or through a link) and kept
// open so its identity stays its own. Removed when dropped unless it became the output.
class PartFile {
 public:
  static base::Result<PartFile> create(const std::filesystem::path& output, const PartFileSlot& slot);
  // The temporary at `path` itself.
  static base::Result<PartFile> create_at(std::filesystem::path path, const PartFileSlot& slot);
  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&&) = delete;
  ~PartFile();

  const std::filesystem::path& path() const { return path_; }
  const FileIdentity& identity() const { return identity_; }

  // Renames the temporary onto `output` (replacing what is there); fails when the path no
  // longer names this file or the rename fails.
  base::Status commit(const std::filesystem::path& output);
  // Writes all of `bytes` through the open file and waits until they are on the disk.
  base::Status write_and_sync(std::span<const std::uint8_t> bytes);
  // Renames the temporary onto `output` only while nothing has that name: false (the temporary
  // kept) when the name is taken. Where the file system cannot rename that way, the temporary
  // is linked under the name, which fails the same way, and then unlinked.
  base::Result<bool> commit_without_replacing(const std::filesystem::path& output);
  // Removes the temporary now (when the path still names it).
  void remove();

 private:
  PartFile(std::filesystem::path path, FileIdentity identity, int fd, PartFileSlot slot);
  void release();

  std::filesystem::path path_;
  FileIdentity identity_;
  int fd_ = -1;
  PartFileSlot slot_;
};

}  // namespace present
