/*
 * Looks up where a missing media file now is from a relink map's remembered file and folder
 * remaps, and returns a target only when it exists on the given file system.
 */
#include "datasource/relink/resolve_asset_file.h"

#include "datasource/document/stored_path.h"

namespace datasource {

std::optional<std::filesystem::path> resolve_asset_file(const RelinkMap& map, std::string_view candidate,
                                                        const FileSystem& files) {
  for (const FileRemap& remap : map.files) {
    if (stored_paths_equal(remap.from, candidate) && files.exists(remap.to)) return remap.to;
  }
  const auto name = stored_file_name(candidate);
  const auto parent = stored_parent(candidate);
  // A candidate with no file name or parent folder cannot match a folder remap, so only the file
  // remaps could have answered it.
  if (!name || !parent) return std::nullopt;
  for (const DirRemap& remap : map.dirs) {
    if (!stored_paths_equal(remap.from, *parent)) continue;
    std::filesystem::path joined = std::filesystem::path(remap.to) / *name;
    if (files.exists(joined)) return joined;
  }
  return std::nullopt;
}

bool is_unresolved_by_relinks(const RelinkMap& map, std::string_view path, const FileSystem& files) {
  return !resolve_asset_file(map, path, files).has_value();
}

}  // namespace datasource
