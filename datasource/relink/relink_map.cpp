/*
 * Implements the add operations of RelinkMap. Each one checks for UTF-8 before changing anything,
 * search roots are kept free of nesting, and remaps are deduplicated by stored-path equality in
 * add_or_replace.
 */
#include "datasource/relink/relink_map.h"

#include <algorithm>

#include "base/utf8.h"
#include "datasource/document/stored_path.h"

namespace datasource {
namespace {

template <class Remap>
void add_or_replace(std::vector<Remap>& list, std::string from, std::string to) {
  for (Remap& entry : list) {
    if (stored_paths_equal(entry.from, from)) {
      entry.to = std::move(to);
      return;
    }
  }
  list.push_back(Remap{std::move(from), std::move(to)});
}

}  // namespace

bool RelinkMap::add_search_root(std::string folder) {
  if (folder.empty() || !base::is_valid_utf8(folder)) return false;
  for (const std::string& root : search_roots) {
    if (stored_path_starts_with(folder, root)) return true;
  }
  // No existing root contains the new folder, so the roots inside it are removed. With roots /a/b
  // and /c, adding /a leaves /c, /a.
  std::erase_if(search_roots, [&](const std::string& root) { return stored_path_starts_with(root, folder); });
  search_roots.push_back(std::move(folder));
  return true;
}

bool RelinkMap::add_file_remap(std::string from, std::string to) {
  if (!base::is_valid_utf8(from) || !base::is_valid_utf8(to)) return false;
  add_or_replace(files, std::move(from), std::move(to));
  return true;
}

bool RelinkMap::add_dir_remap(const std::string& missing, const std::string& picked) {
  if (!base::is_valid_utf8(missing) || !base::is_valid_utf8(picked)) return false;
  const auto missing_folder = stored_parent(missing);
  const auto picked_folder = stored_parent(picked);
  // A path without a parent records no folder answer, but the file-name check below still runs.
  if (missing_folder && picked_folder) add_or_replace(dirs, *missing_folder, *picked_folder);
  const auto missing_name = stored_file_name(missing);
  const auto picked_name = stored_file_name(picked);
  // Both paths were checked above, so this call is not refused.
  if (missing_name != picked_name) add_file_remap(missing, picked);
  return true;
}

}  // namespace datasource
