#pragma once
// A folder tree held in memory, for running the import's walk and the relink search against
// trees that would be slow or impossible to make on disk: links, pipes, other devices,
// folders that cannot be read, hundreds of thousands of entries. Folders list their entries
// in the order they were added.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "datasource/import/file_system.h"

namespace datasource {

class MemoryFileSystem final : public FileSystem {
 public:
  // Each adds the missing parent folders too (on the parent's device). Adding a path again
  // replaces what it was, keeping its place in its folder's listing.
  void add_dir(const std::filesystem::path& path, std::uint64_t device = 0);
  void add_file(const std::filesystem::path& path, std::uint64_t size = 0);
  // Something listed as a file that is no regular file (a pipe, a device).
  void add_special(const std::filesystem::path& path);
  // A symbolic link: listed as a file; `exists`, `is_dir`, `device_of` and `regular_file_size`
  // follow it.
  void add_link(const std::filesystem::path& path, const std::filesystem::path& target);
  // The folder exists but cannot be opened.
  void make_unlistable(const std::filesystem::path& path);

  // Called with the folder each time a listing is opened (before its first entry).
  void on_open(std::function<void(const std::filesystem::path&)> hook) { on_open_ = std::move(hook); }
  // How many listings were opened so far.
  std::size_t listings_opened() const { return listings_opened_.load(); }

  bool exists(const std::filesystem::path& path) const override;
  bool is_dir(const std::filesystem::path& path) const override;
  std::unique_ptr<DirListing> open_dir_listing(const std::filesystem::path& folder) const override;
  std::optional<std::uint64_t> device_of(const std::filesystem::path& path) const override;
  std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) const override;

 private:
  enum class Kind { Dir, File, Special, Link };
  struct Node {
    Kind kind = Kind::File;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::filesystem::path target;                 // links
    std::vector<std::filesystem::path> children;  // folders, in the order added
    bool listable = true;
  };

  Node& put(const std::filesystem::path& given, Kind kind);
  const Node* find(const std::filesystem::path& path) const;
  // The node a path names once links are followed; none for a missing or looping target.
  const Node* resolve(const std::filesystem::path& path) const;

  std::unordered_map<std::string, Node> nodes_;
  std::function<void(const std::filesystem::path&)> on_open_;
  mutable std::atomic<std::size_t> listings_opened_{0};
};

}  // namespace datasource
