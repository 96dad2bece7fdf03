#include "datasource/relink/resolve_asset_file.h"

#include "datasource/document/stored_path.h"

namespace datasource {

std::optional<std::filesystem::path> resolve_asset_file(const RelinkMap& map,
                                                        std::string_view candidate) {
  for (const FileRemap& remap : map.files) {
    if (stored_paths_equal(remap.from, candidate) && path_exists(remap.to)) return remap.to;
  }
  const auto name = stored_file_name(candidate);
  const auto parent = stored_parent(candidate);
  if (!name || !parent) return std::nullopt;
  for (const DirRemap& remap : map.dirs) {
    if (!stored_paths_equal(remap.from, *parent)) continue;
    std::filesystem::path joined = std::filesystem::path(remap.to) / *name;
    if (path_exists(joined)) return joined;
  }
  return std::nullopt;
}

}  // namespace datasource
