/*
 * Lists a folder's entries by asking the local file system for them.
 */
#include "datasource/media/dir_listing.h"

#include "datasource/import/file_system.h"

namespace datasource {

std::vector<DirListingEntry> list_dir(const std::filesystem::path& folder) {
  return local_file_system().list_dir(folder);
}

}  // namespace datasource
