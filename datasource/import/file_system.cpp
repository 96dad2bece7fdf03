#include "datasource/import/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace datasource {
namespace {

// readdir over one open folder. The entry's type comes from the listing where the file system
// gives it, else from one stat relative to the open folder: walks over large trees pay no
// stat per file.
class LocalDirListing final : public DirListing {
 public:
  explicit LocalDirListing(std::filesystem::path folder)
      : folder_(std::move(folder)), dir_(::opendir(folder_.c_str())) {}
  ~LocalDirListing() override {
    if (dir_) ::closedir(dir_);
  }
  LocalDirListing(const LocalDirListing&) = delete;
  LocalDirListing& operator=(const LocalDirListing&) = delete;

  std::optional<DirListingEntry> next() override {
    if (!dir_) return std::nullopt;
    while (const dirent* e = ::readdir(dir_)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      if (auto entry = read_entry(*e)) return entry;
    }
    return std::nullopt;
  }

 private:
  std::optional<DirListingEntry> read_entry(const dirent& e) const {
    DirListingEntry entry;
    entry.path = folder_ / e.d_name;
    bool is_dir = e.d_type == DT_DIR;
    if (e.d_type == DT_UNKNOWN) {
      struct stat own {};
      if (::fstatat(::dirfd(dir_), e.d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
      is_dir = S_ISDIR(own.st_mode);
    }
    entry.is_dir = is_dir;
    return entry;
  }

  std::filesystem::path folder_;
  DIR* dir_ = nullptr;
};

class LocalFileSystem final : public FileSystem {
 public:
  bool exists(const std::filesystem::path& path) const override {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
  }
  bool is_dir(const std::filesystem::path& path) const override {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  std::unique_ptr<DirListing> open_dir_listing(const std::filesystem::path& folder) const override {
    return std::make_unique<LocalDirListing>(folder);
  }
  std::optional<std::uint64_t> device_of(const std::filesystem::path& path) const override {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_dev);
  }
  std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) const override {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  }
};

}  // namespace

std::vector<DirListingEntry> FileSystem::list_dir(const std::filesystem::path& folder) const {
  std::vector<DirListingEntry> entries;
  const auto listing = open_dir_listing(folder);
  while (auto entry = listing->next()) entries.push_back(std::move(*entry));
  return entries;
}

const FileSystem& local_file_system() {
  static const LocalFileSystem system;
  return system;
}

}  // namespace datasource
