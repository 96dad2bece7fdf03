#pragma once
// Files as another user sees them: this thread's file accesses made as an unprivileged user for
// the object's life. The file-system user id is the calling thread's own and takes root's
// file-access powers with it, so a test running as root can try a file only its owner may read.

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace tavio::testing {

// Owner of the files another user saves, and the user who tries them.
constexpr uid_t kOwner = 4242;
constexpr uid_t kStranger = 65534;

// Makes `file` another user's, readable by that user alone (as a save with mode 0600 leaves it);
// false when this process may not (it is not root).
inline bool make_private_to_owner(const std::filesystem::path& file) {
  return ::chown(file.c_str(), kOwner, kOwner) == 0 && ::chmod(file.c_str(), 0600) == 0;
}

class FileAccessAsStranger {
 public:
  FileAccessAsStranger() : previous_(static_cast<uid_t>(::setfsuid(kStranger))) {}
  ~FileAccessAsStranger() { ::setfsuid(previous_); }
  FileAccessAsStranger(const FileAccessAsStranger&) = delete;
  FileAccessAsStranger& operator=(const FileAccessAsStranger&) = delete;

  // Whether the accesses are made as the stranger now (setfsuid reports the id it replaced).
  bool active() const { return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == kStranger; }

 private:
  uid_t previous_;
};

}  // namespace tavio::testing
