/*
 * Manages this process's column store folders on disk. It builds a per-user root under the
 * temporary-files folder and checks that each level is a private real folder. It then makes a
 * uniquely named instance folder holding a locked "owner.lock", and removes sibling folders whose
 * lock is free or that are old and have no lock. The instance object is parked in a mutex-guarded
 * global until release removes its folder. The instance folder path is registered separately, and
 * document store folders can only be made once it is.
 */
#include "datasource/colstore/instance.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "base/log.h"
#include "base/temp_folder.h"

namespace fs = std::filesystem;

namespace datasource {
namespace {

// Every read or write of g_instance takes this mutex; instances taken out are dropped after it is
// released, so folder removal does not run under it.
std::mutex g_instance_mutex;
std::optional<ColstoreInstance> g_instance;
// Readers of the registered instance folder share this lock; set_colstore_instance_dir takes it
// exclusively.
std::shared_mutex g_dir_lock;
std::optional<fs::path> g_instance_dir;
std::shared_mutex g_hook_lock;
std::function<void(const std::string&)> g_hook;
// Gives each unique_name call in the process a different counter, so names made in the same
// nanosecond still differ.
std::atomic<uint64_t> g_name_counter{0};

// Sibling folders with no "owner.lock" are swept only when older than this.
constexpr auto kStaleAge = std::chrono::seconds(3600);

// Errors are swallowed into ec: removal is best effort and callers get no report.
void remove_tree(const fs::path& folder) {
  std::error_code ec;
  // remove_all never follows symbolic links: a link inside the folder is removed, not its target.
  fs::remove_all(folder, ec);
}

// A folder this program keeps its users' data in must be a real folder (not a link) of `owner`
// that nobody else can have changed: one that others may write into may hold anything by now, so
// it is refused rather than repaired. One that others may only read is closed to them (0700).
base::Status check_private_folder(const fs::path& folder, uid_t owner) {
  struct stat st;
  // lstat looks at the entry itself, so a link is seen as a link and refused rather than followed.
  if (::lstat(folder.c_str(), &st) != 0) return base::make_error(std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return base::make_error("is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return base::make_error("is not a directory");
  if (st.st_uid != owner) return base::make_error("is owned by another user");
  // Example: mode 0755 has no group or other write bit (0755 & 022 is 0), so it passes and is then
  // narrowed to 0700; mode 0775 has the group write bit 020 and is refused.
  if ((st.st_mode & 022) != 0) {
    return base::make_error(fmt::format("is writable by other users (mode {:04o})", st.st_mode & 07777));
  }
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return base::make_error(std::strerror(errno));
  return {};
}

base::Status make_private_dirs(const fs::path& root) {
  // Each level is created 0700; existing levels are checked, not trusted.
  fs::path partial;
  for (const auto& part : root) {
    partial /= part;
    // For an absolute path the first part is "/"; levels that exist fail with EEXIST, which is
    // accepted, while any other error stops the walk.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return base::make_error(std::strerror(errno));
  }
  return check_private_folder(root, ::getuid());
}

// The levels below the shared temporary-files folder are this user's alone: each is created 0700
// when missing, and every one, not only the last, must pass check_private_folder; errors name the
// level that failed.
base::Status make_private_levels(const fs::path& shared, const std::vector<std::string>& levels, uid_t owner) {
  fs::path level = shared;
  for (const std::string& name : levels) {
    level /= name;
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
      return base::make_error(fmt::format("{}: {}", level.string(), std::strerror(errno)));
    }
    // Each level is checked straight after mkdir, before the next is created inside it, so nothing
    // is made under a refused level.
    if (auto s = check_private_folder(level, owner); !s.ok()) {
      return base::make_error(fmt::format("{}: {}", level.string(), s.error()));
    }
  }
  return {};
}

std::string engine_folder_name() { return fmt::format("OrvanTavioEngine-{}", ::getuid()); }

// Seconds since the folder was last written, or none when unreadable or in the future.
std::optional<double> folder_age_seconds(const fs::path& folder) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) return std::nullopt;
  auto modified = std::chrono::system_clock::time_point(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  auto age = std::chrono::system_clock::now() - modified;
  // A modification time ahead of the clock gives no age, so such a folder is never swept as stale.
  if (age < std::chrono::nanoseconds(0)) return std::nullopt;
  return std::chrono::duration<double>(age).count();
}

void sweep(const fs::path& root, const fs::path& own) {
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path entry = it->path();
    if (entry == own) continue;
    struct stat st;
    // Links and plain files are skipped, since lstat does not follow links.
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    fs::path lock = entry / "owner.lock";
    struct stat lock_st;
    // A folder's "owner.lock" is held while its process lives; when it can be locked here, its
    // owner is gone.
    if (::lstat(lock.c_str(), &lock_st) == 0) {
      if (auto held = try_lock_file(lock)) {
        *held = LockedFile();
        remove_tree(entry);
      }
      continue;
    }
    auto age = folder_age_seconds(entry);
    // A folder without a lock file is removed only past kStaleAge; one whose age cannot be read
    // stays.
    if (age && *age > static_cast<double>(kStaleAge.count())) remove_tree(entry);
  }
}

std::string lower_trimmed(const std::string& s) { return base::ascii_lower(base::trim_ascii_blanks(s)); }

// Checks only the length the lead byte gives and that each following byte is 10xxxxxx; e.g. C3 A9
// passes, while a lone 0x80 or a lead byte cut off at the end fails.
bool valid_utf8(const std::string& s) {
  size_t k = 0;
  while (k < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[k]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || k + len > s.size()) return false;
    for (size_t j = 1; j < len; ++j) {
      if ((static_cast<unsigned char>(s[k + j]) & 0xC0) != 0x80) return false;
    }
    k += len;
  }
  return true;
}

}  // namespace

// Closing the old descriptor first releases the lock this object held; the self-check keeps a
// self-move from closing the descriptor it keeps.
LockedFile& LockedFile::operator=(LockedFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<LockedFile> try_lock_file(const fs::path& path) {
  // O_NOFOLLOW makes the open fail when the last component is a link, and LOCK_NB makes flock fail
  // at once when another descriptor holds the lock; the descriptor is then closed so no lock stays
  // held.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return LockedFile(fd);
}

ColstoreInstance::~ColstoreInstance() {
  // Removal runs in the body, before members are destroyed, so owner_lock_ is released only after
  // the folder goes; a folder cleared by forget_folder is left alone.
  if (!folder_.empty()) remove_tree(folder_);
}

fs::path colstore_root() { return base::temp_folder() / engine_folder_name() / "colstore"; }

std::optional<ColstoreInstance> open_colstore_instance() {
  return open_colstore_instance_under(base::temp_folder(), ::getuid());
}

std::optional<ColstoreInstance> open_colstore_instance_under(const fs::path& temp_folder, uid_t owner) {
  const std::string engine = engine_folder_name();
  // A refused level is logged and control falls through to a fresh folder instead of returning.
  if (auto made = make_private_levels(temp_folder, {engine, "colstore"}, owner); made.ok()) {
    return open_colstore_instance_at(temp_folder / engine / "colstore");
  } else {
    base::log("tavio", "column store root refused: {}; using a fresh private folder instead", made.error());
  }
  // mkdtemp makes a new folder of this user, 0700, and never takes one that exists.
  std::string fresh = (temp_folder / (engine + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so `fresh` then holds the created name.
  if (::mkdtemp(fresh.data()) == nullptr) {
    base::log("tavio", "column store root {}: {}", fresh, std::strerror(errno));
    return std::nullopt;
  }
  if (auto made = make_private_levels(fresh, {"colstore"}, owner); !made.ok()) {
    base::log("tavio", "column store root {}", made.error());
    return std::nullopt;
  }
  return open_colstore_instance_at(fs::path(fresh) / "colstore");
}

std::optional<ColstoreInstance> open_colstore_instance_at(const fs::path& root) {
  if (auto made = make_private_dirs(root); !made.ok()) {
    base::log("tavio", "column store root {}: {}", root.string(), made.error());
    return std::nullopt;
  }
  // Start-ups run one after the other; a process that waits 2 s goes ahead without the lock.
  auto start = std::chrono::steady_clock::now();
  // Held in this local until return, the lock covers the instance folder, its owner lock and the
  // sweep, so between start-ups that both hold it a sweep cannot lock another's "owner.lock"
  // between its creation and its flock.
  LockedFile init_lock;
  for (;;) {
    if (auto lock = try_lock_file(root / "init.lock")) {
      init_lock = std::move(*lock);
      break;
    }
    if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(2)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!init_lock.is_open()) base::log("tavio", "column store: {} busy, continuing without it", "init.lock");

  fs::path folder = root / unique_name();
  // No EEXIST tolerance here: an existing name is a failure, never a shared folder.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    base::log("tavio", "column store instance {}: {}", folder.string(), std::strerror(errno));
    return std::nullopt;
  }
  auto owner = try_lock_file(folder / "owner.lock");
  // A folder without a held owner lock would look abandoned to the next sweep, so it is removed
  // and start-up fails.
  if (!owner) {
    base::log("tavio", "column store instance {}: not lockable", folder.string());
    remove_tree(folder);
    return std::nullopt;
  }
  // Runs only once this folder's own lock is held; the sweep skips it by path.
  sweep(root, folder);
  return ColstoreInstance(folder, std::move(*owner));
}

void set_colstore_instance_dir(std::optional<fs::path> folder) {
  std::unique_lock lock(g_dir_lock);
  g_instance_dir = std::move(folder);
}

std::optional<fs::path> colstore_instance_dir() {
  std::shared_lock lock(g_dir_lock);
  return g_instance_dir;
}

// An empty argument leaves the parked instance untouched; the previous one is destroyed after the
// mutex is released, so its folder removal runs outside the lock.
void park_colstore_instance(std::optional<ColstoreInstance> instance) {
  if (!instance) return;
  std::optional<ColstoreInstance> previous;
  {
    std::lock_guard lock(g_instance_mutex);
    previous = std::move(g_instance);
    g_instance = std::move(instance);
  }
}

void release_colstore_instance() {
  std::optional<ColstoreInstance> instance;
  {
    std::lock_guard lock(g_instance_mutex);
    instance = std::move(g_instance);
    g_instance.reset();
  }
  if (!instance) return;
  std::error_code ec;
  // Unlike remove_tree, the error is checked here so a failed removal can keep the lock held.
  fs::remove_all(instance->folder(), ec);
  if (ec) {
    // Keep "owner.lock" locked until the process ends; the next start's sweep removes the folder.
    std::lock_guard lock(g_instance_mutex);
    g_instance = std::move(instance);
    return;
  }
  // Clearing the path stops the destructor from removing again; the lock is released when
  // `instance` goes out of scope.
  instance->forget_folder();
}

void set_colstore_breadcrumb_hook(std::function<void(const std::string&)> hook) {
  std::unique_lock lock(g_hook_lock);
  g_hook = std::move(hook);
}

void colstore_breadcrumb(const std::string& message) {
  base::log_line("tavio", message);
  // The hook runs under a shared lock, so it must not call set_colstore_breadcrumb_hook, whose
  // exclusive lock would wait on it.
  std::shared_lock lock(g_hook_lock);
  if (g_hook) g_hook(message);
}

base::Result<fs::path> make_document_store_dir() {
  auto instance = colstore_instance_dir();
  if (!instance) return base::make_error("no column store folder was made at start-up");
  fs::path folder = *instance / unique_name();
  if (::mkdir(folder.c_str(), 0700) != 0) {
    return base::make_error(
        fmt::format("create a document directory under {}: {}", instance->string(), std::strerror(errno)));
  }
  return folder;
}

void remove_document_store_dir(const fs::path& folder) noexcept {
  // A store writes its files straight into its folder. The entries are read into a buffer of the
  // stack, and read again until a pass removes nothing: a listing read while it changes may skip
  // a name.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A failed open leaves `removed` false, so no pass runs and only rmdir is tried; lseek to 0
  // restarts the listing for each pass.
  for (bool removed = fd >= 0; removed;) {
    removed = false;
    if (::lseek(fd, 0, SEEK_SET) != 0) break;
    alignas(struct dirent64) char listing[4096];
    for (ssize_t n; (n = ::getdents64(fd, listing, sizeof listing)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(listing + at);
        at += entry->d_reclen;
        const std::string_view name = entry->d_name;
        // unlinkat with no flags removes files only; a subfolder stays and makes the final rmdir
        // fail, whose result is ignored.
        if (name != "." && name != ".." && ::unlinkat(fd, entry->d_name, 0) == 0) removed = true;
      }
    }
  }
  if (fd >= 0) ::close(fd);
  (void)::rmdir(folder.c_str());
}

std::optional<fs::path> create_document_store_dir() {
  // Without a registered instance folder it returns nothing silently; only a failed mkdir is
  // reported through a breadcrumb.
  if (!colstore_instance_dir()) return std::nullopt;
  auto folder = make_document_store_dir();
  if (!folder.ok()) {
    colstore_breadcrumb("column store: " + folder.error());
    return std::nullopt;
  }
  return std::move(*folder);
}

bool colstore_enabled(bool default_value) {
  const char* raw = std::getenv("ORVAN_TAVIO_COLSTORE");
  if (!raw) return default_value;
  std::string value(raw);
  if (!valid_utf8(value)) return default_value;
  value = lower_trimmed(value);
  // Examples: " Off " trims and lowers to "off" and disables; "yes", "2" or an empty value enable.
  return !(value == "0" || value == "no" || value == "off" || value == "false");
}

std::string unique_name() {
  uint64_t random = 0;
  if (::getrandom(&random, sizeof random, 0) != sizeof random) {
    // When getrandom cannot fill all 8 bytes, the steady clock times a fixed constant is used
    // instead, so names still vary.
    random = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
  }
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A clock before 1970 gives 0 instead of a negative count cast to a huge number.
  uint64_t nanos = since_epoch.count() < 0
                       ? 0
                       : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
  uint64_t counter = g_name_counter.fetch_add(1);
  // Fields are zero-padded to 16, 12, 4 and 4 hex digits, so names are at least 36 characters
  // long.
  return fmt::format("{:016x}{:012x}{:04x}{:04x}", random, nanos, static_cast<unsigned>(::getpid()) & 0xFFFF, counter);
}

}  // namespace datasource
