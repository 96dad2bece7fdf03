#pragma once
// The folder tree as the import's walk and the relink search see it. The walkers go through
// this table of operations so that they can run against a tree held in memory; the one real
// implementation asks the system directly.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "datasource/media/dir_listing.h"

namespace datasource {

// The entries of one folder, read one at a time so that a walk with a budget stops inside a
// huge folder without reading the rest of it.
class DirListing {
 public:
  virtual ~DirListing() = default;
  // The next entry in the order the system lists them ("." and ".." never among them); none
  // at the end. An entry that fails to read is skipped.
  virtual std::optional<DirListingEntry> next() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whether the path's metadata can be read (links followed).
  virtual bool exists(const std::filesystem::path& path) const = 0;
  // Whether the path is a folder, links followed; false when its metadata cannot be read.
  virtual bool is_dir(const std::filesystem::path& path) const = 0;
  // The folder's entries; a folder that cannot be opened (missing, not a folder, no access)
  // lists nothing, never an error. An entry that is a link is never a folder.
  virtual std::unique_ptr<DirListing> open_dir_listing(const std::filesystem::path& folder) const = 0;
  // Everything `open_dir_listing` yields, collected.
  std::vector<DirListingEntry> list_dir(const std::filesystem::path& folder) const;

  // What the relink search checks before it trusts an entry: the device of the file system
  // that holds the path (links followed; none when unreadable), and the size of a regular file
  // (links followed; none for a folder, pipe or device, or when unreadable).
  virtual std::optional<std::uint64_t> device_of(const std::filesystem::path& path) const = 0;
  virtual std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) const = 0;
};

// The system's own folders and files.
const FileSystem& local_file_system();

}  // namespace datasource
