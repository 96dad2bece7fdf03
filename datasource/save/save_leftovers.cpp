#include "datasource/save/save_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "base/log.h"
#include "datasource/colstore/instance.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/write_container.h"

namespace fs = std::filesystem;

namespace datasource {
namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes one candidate when it is a leftover; true when it was removed.
bool remove_if_leftover(const fs::path& path, std::chrono::seconds min_age) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) return false;
  if (::time(nullptr) - named.st_mtime < min_age.count()) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened {};
  // The lock is free only when no save holds the file. Before the name goes, it must still name
  // the file that was checked and locked.
  if (::fstat(fd, &opened) == 0 && same_file(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat again {};
    removed = ::lstat(path.c_str(), &again) == 0 && same_file(again, opened) && ::unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

std::vector<fs::path> remove_save_leftovers(const fs::path& target, std::chrono::seconds min_age) {
  std::vector<fs::path> removed;
  if (!target.has_filename()) return removed;
  // Read with readdir, which says when it fails: a failure, or no memory left for a name, only
  // leaves the leftovers for a later save.
  try {
    // A unique name made now is as long as those of earlier saves, so a leftover's file name was
    // cut short where this prefix is.
    const std::string prefix = temporary_save_prefix(target, unique_name().size());
    const fs::path folder = document_folder(target);
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!listing) return removed;
    while (const struct dirent* entry = ::readdir(listing.get())) {
      const std::string_view name = entry->d_name;
      if (name.size() <= prefix.size() || !name.starts_with(prefix)) continue;
      const fs::path path = folder / name;
      if (!remove_if_leftover(path, min_age)) continue;
      base::log("tavio", "removed {}, left by an interrupted save", path.string());
      removed.push_back(path);
    }
  } catch (const std::bad_alloc&) {
  }
  return removed;
}

void take_save_lock(int fd) {
  // A file system without locks makes the lock fail; the age check still spares new files.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
}

}  // namespace datasource
