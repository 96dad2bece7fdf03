/*
 * Creates, fills, publishes and cleans up the temporary files an export writes beside its output.
 * A PartFile opens its temporary exclusively, records its device and inode, and registers it under
 * the job id in a shared PartFileRegistry when one is given; write_and_sync fills it, and commit
 * or commit_without_replacing renames it to the output. Removal goes through remove_if_same_file,
 * which deletes only while the path's own entry still has the recorded identity. Once a PartFile
 * is committed or released its descriptor is -1, which makes its later remove and destructor do
 * nothing.
 */
#include "present/export/output_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "base/file_name_head.h"

namespace present {
namespace {

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The path's own entry (a link is not followed) when it is a regular file.
std::optional<struct stat> regular_entry(const std::filesystem::path& path) {
  struct stat st {};
  // lstat describes a symbolic link itself, so a path that is a link yields none here, even when
  // the link points at the very file.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st;
}

// The output's file name and `suffix`, in the output's folder; a file name too long to leave
// room for the suffix is cut short, so that any output name the file system takes can be written.
std::filesystem::path beside(const std::filesystem::path& output, const std::string& suffix) {
  const std::string name = output.filename().string();
  std::filesystem::path part = output;
  part.replace_filename(std::string(base::file_name_head(name, suffix.size())) + suffix);
  return part;
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat st {};
  // Unlike regular_entry this uses stat, so a link yields its target's identity; an empty path is
  // refused before any system call.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity_of(st);
}

bool remove_if_same_file(const std::filesystem::path& path, const FileIdentity& identity, bool only_empty) {
  const std::optional<struct stat> st = regular_entry(path);
  if (!st || identity_of(*st) != identity) return false;
  if (only_empty && st->st_size != 0) return false;
  return ::unlink(path.c_str()) == 0;
}

std::filesystem::path part_file_path(const std::filesystem::path& output, std::uint64_t job_id) {
  // The process id and job id keep the temporaries of concurrent jobs, and of other processes
  // exporting to the same output, on separate names.
  return beside(output, fmt::format(".part-{}-{}", ::getpid(), job_id));
}

void PartFileRegistry::add(std::uint64_t job_id, const std::filesystem::path& path, const FileIdentity& identity) {
  std::lock_guard lock(mutex_);
  entries_[job_id] = Entry{path, identity};
}

void PartFileRegistry::forget(std::uint64_t job_id) {
  std::lock_guard lock(mutex_);
  entries_.erase(job_id);
}

void PartFileRegistry::remove(std::uint64_t job_id) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(job_id);
  if (found == entries_.end()) return;
  // The file is removed while the lock is held, so a concurrent forget or add for this job cannot
  // fall between the lookup and the erase; an entry whose path now names another file is only
  // forgotten.
  remove_if_same_file(found->second.path, found->second.identity, false);
  entries_.erase(found);
}

void PartFileRegistry::remove_all() {
  std::lock_guard lock(mutex_);
  for (const auto& [id, entry] : entries_) remove_if_same_file(entry.path, entry.identity, false);
  entries_.clear();
}

std::size_t PartFileRegistry::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::filesystem::path photo_part_file_path(const std::filesystem::path& output) {
  return beside(output, fmt::format(".part-{}", ::getpid()));
}

base::Result<PartFile> PartFile::create(const std::filesystem::path& output, const PartFileSlot& slot) {
  return create_at(part_file_path(output, slot.job_id), slot);
}

base::Result<PartFile> PartFile::create_at(std::filesystem::path path, const PartFileSlot& slot) {
  // O_EXCL fails when anything already has this name and O_NOFOLLOW refuses a final symbolic link,
  // so a success means this call made a new file; the 0666 mode is reduced by the process umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return base::make_error(fmt::format("{}: {}", path.string(), std::strerror(errno)));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return base::make_error(fmt::format("{}: {}", path.string(), std::strerror(error)));
  }
  const FileIdentity identity = identity_of(st);
  // Registered only after the identity is known, so the registry's later removal checks against
  // the file created here.
  if (slot.registry) slot.registry->add(slot.job_id, path, identity);
  return PartFile(std::move(path), identity, fd, slot);
}

PartFile::PartFile(std::filesystem::path path, FileIdentity identity, int fd, PartFileSlot slot)
    : path_(std::move(path)), identity_(identity), fd_(fd), slot_(std::move(slot)) {}

PartFile::PartFile(PartFile&& other) noexcept
    : path_(std::move(other.path_)), identity_(other.identity_), fd_(other.fd_), slot_(std::move(other.slot_)) {
  // The moved-from object gets fd -1, so its destructor neither removes the file nor forgets the
  // registry entry the new object now owns.
  other.fd_ = -1;
}

PartFile::~PartFile() { remove(); }

void PartFile::release() {
  if (fd_ < 0) return;
  if (slot_.registry) slot_.registry->forget(slot_.job_id);
  ::close(fd_);
  fd_ = -1;
}

void PartFile::remove() {
  if (fd_ < 0) return;
  remove_if_same_file(path_, identity_, false);
  release();
}

base::Status PartFile::write_and_sync(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    // A write interrupted before writing anything is retried; a short write, e.g. 65536 of 1048576
    // bytes, advances done and the rest goes out in the next pass.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::make_error(std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd_) != 0) return base::make_error(std::strerror(errno));
  return {};
}

base::Result<bool> PartFile::commit_without_replacing(const std::filesystem::path& output) {
  const std::optional<struct stat> st = regular_entry(path_);
  // A temporary that is gone or replaced is released without unlinking, because the entry at the
  // path is no longer this process's file.
  if (!st || identity_of(*st) != identity_) {
    release();
    return base::make_error(fmt::format("{} disappeared before it could become {}", path_.string(), output.string()));
  }
  // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing an existing output, in
  // one atomic step.
  int renamed = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE);
  if (renamed != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
    // A file system without the flag: a hard link never replaces either.
    renamed = ::link(path_.c_str(), output.c_str());
    if (renamed == 0) ::unlink(path_.c_str());
  }
  if (renamed != 0) {
    // False leaves the temporary open and registered, so the caller can retry under another name;
    // the destructor removes it if it is never committed.
    if (errno == EEXIST) return false;
    return base::make_error(std::strerror(errno));
  }
  release();
  return true;
}

base::Status PartFile::commit(const std::filesystem::path& output) {
  const std::optional<struct stat> st = regular_entry(path_);
  if (!st || identity_of(*st) != identity_) {
    release();
    return base::make_error(fmt::format("export: {} disappeared before it could become {}", path_.string(),
                                        output.string()));
  }
  // rename replaces a file already at the output; on failure the temporary is removed, with the
  // rename's errno kept for the message.
  if (::rename(path_.c_str(), output.c_str()) != 0) {
    const int error = errno;
    remove();
    return base::make_error(fmt::format("{}: {}", output.string(), std::strerror(error)));
  }
  release();
  return {};
}

}  // namespace present
