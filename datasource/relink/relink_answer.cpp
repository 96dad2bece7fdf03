/*
 * Turns the paths picked for one missing file into RelinkMap entries, asking the FileSystem which
 * of them are folders.
 */
#include "datasource/relink/relink_answer.h"

#include "datasource/document/stored_path.h"

namespace datasource {

void record_picked_paths(RelinkMap& relinks, const std::string& missing,
                         const std::vector<std::filesystem::path>& picked, const FileSystem& files) {
  bool located = false;
  for (const std::filesystem::path& path : picked) {
    if (files.is_dir(path)) {
      relinks.add_search_root(path.native());
    } else if (!located) {
      relinks.add_dir_remap(missing, path.native());
      located = true;
    } else if (const auto folder = stored_parent(path.native()); folder && !folder->empty()) {
      relinks.add_search_root(*folder);
    }
  }
}

}  // namespace datasource
