#include "datasource/media/dir_listing.h"

namespace datasource {

std::vector<DirListingEntry> list_dir(const std::filesystem::path& folder) {
  std::vector<DirListingEntry> entries;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return entries;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    DirListingEntry entry;
    entry.path = it->path();
    std::error_code type_ec;
    const auto status = it->symlink_status(type_ec);
    if (type_ec) continue;
    entry.is_dir = std::filesystem::is_directory(status);
    if (!entry.is_dir) {
      std::error_code size_ec;
      const auto size = it->file_size(size_ec);
      entry.size = size_ec ? 0 : size;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace datasource
