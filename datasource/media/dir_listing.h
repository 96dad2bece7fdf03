#pragma once
// Folder listings for readers that look at a file's neighbours. A folder that cannot be listed
// gives no entries, never an error.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace datasource {

struct DirListingEntry {
  std::filesystem::path path;  // full path
  bool is_dir = false;         // a directory that is not a symbolic link

  bool operator==(const DirListingEntry&) const = default;
};

// Every entry of the folder in the order the system lists them; an entry that fails to read is
// skipped.
std::vector<DirListingEntry> list_dir(const std::filesystem::path& folder);

}  // namespace datasource
