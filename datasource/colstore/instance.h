#pragma once
// The column store's folders: one root per user in the temporary-files folder, one instance
// folder per running process (alive while its "owner.lock" is locked), one folder per opened
// document inside it, and the start-up sweep of folders left by processes that have ended.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace datasource {

// An open file descriptor holding an exclusive lock; closing it releases the lock.
class LockedFile {
 public:
  LockedFile() = default;
  explicit LockedFile(int fd) : fd_(fd) {}
  LockedFile(LockedFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  LockedFile& operator=(LockedFile&& o) noexcept;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens (creating it when missing, never through a link) and locks a lock file without waiting.
std::optional<LockedFile> try_lock_file(const std::filesystem::path& path);

// This process's instance. Dropping it removes its folder (best effort), then releases the lock.
class ColstoreInstance {
 public:
  ColstoreInstance(std::filesystem::path folder, LockedFile owner_lock)
      : folder_(std::move(folder)), owner_lock_(std::move(owner_lock)) {}
  ColstoreInstance(ColstoreInstance&&) = default;
  ColstoreInstance& operator=(ColstoreInstance&&) = default;
  ~ColstoreInstance();
  const std::filesystem::path& folder() const { return folder_; }
  // Gives up the folder without removing it (used when its removal failed).
  void forget_folder() { folder_.clear(); }

 private:
  std::filesystem::path folder_;
  LockedFile owner_lock_;
};

// The per-user root: $TMPDIR (else /tmp) / "OrvanTavioEngine-<uid>" / "colstore".
std::filesystem::path colstore_root();

// Start-up: creates the root (each level 0700; a level that is a link, not this user's or open to
// others may write into is refused, and a fresh private folder used instead), takes
// "init.lock" (retrying every 10 ms for up to 2 s), creates the instance folder with its locked
// "owner.lock", sweeps stale siblings, releases "init.lock".
std::optional<ColstoreInstance> open_colstore_instance();
// The same under an explicit temporary-files folder, with the owner every level must have (tests
// pass another user's id to see a planted folder refused). Each level below the temporary-files
// folder is checked: a real folder of `owner` that nobody else may write into (one that others
// may read is closed to them). When one is not, it is
// refused with a log line and a fresh private folder made by mkdtemp beside it is used instead.
std::optional<ColstoreInstance> open_colstore_instance_under(const std::filesystem::path& temp_folder, uid_t owner);
// The same under an explicit root (tests; the sweep's age limit is 3600 s).
std::optional<ColstoreInstance> open_colstore_instance_at(const std::filesystem::path& root);

void set_colstore_instance_dir(std::optional<std::filesystem::path> folder);
std::optional<std::filesystem::path> colstore_instance_dir();
void park_colstore_instance(std::optional<ColstoreInstance> instance);
void release_colstore_instance();
void set_colstore_breadcrumb_hook(std::function<void(const std::string&)> hook);
void colstore_breadcrumb(const std::string& message);

// A fresh folder for one document's store inside the registered instance folder.
std::optional<std::filesystem::path> create_document_store_dir();
// The same, with why there is none: no instance folder, or the system's reason.
base::Result<std::filesystem::path> make_document_store_dir();
// Removes such a folder and the files in it, needing no memory, so that a store left half made
// by running out of memory goes too.
void remove_document_store_dir(const std::filesystem::path& folder) noexcept;

// ORVAN_TAVIO_COLSTORE: "0", "no", "off", "false" (trimmed, any ASCII case) switch it off.
bool colstore_enabled(bool default_value);

// Collision-free lower-case hexadecimal name: random 64 bits (16 digits), nanoseconds since
// 1970 (at least 12 digits), the process id's low 16 bits (4 digits), a counter (at least 4).
std::string unique_name();

}  // namespace datasource
