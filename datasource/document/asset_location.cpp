/*
 * Finds an asset's media file through a supplied FileSystem. It tries the stored path, then the
 * relative components under the document folder, then the relink map applied to the asset's
 * candidate path.
 */
#include "datasource/document/asset_location.h"

#include "datasource/relink/resolve_asset_file.h"

namespace datasource {

std::filesystem::path join_components(std::filesystem::path folder, const std::vector<std::string>& components) {
  for (const std::string& c : components) folder /= c;
  return folder;
}

std::optional<std::filesystem::path> existing_asset_file(const Asset& asset,
                                                         const std::filesystem::path& document_folder,
                                                         const FileSystem& files) {
  // An empty stored path is not checked. A stored path that does not exist falls through to the
  // relative components.
  if (asset.path && !asset.path->empty() && files.exists(*asset.path)) return std::filesystem::path(*asset.path);
  if (!asset.relative_path_components.empty()) {
    auto joined = join_components(document_folder, asset.relative_path_components);
    if (files.exists(joined)) return joined;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> locate_asset_file(const Asset& asset, const std::filesystem::path& document_folder,
                                                       const RelinkMap& relinks, const FileSystem& files) {
  if (auto existing = existing_asset_file(asset, document_folder, files)) return existing;
  const auto candidate = asset.candidate_file_path(document_folder);
  // With no path, components or name there is no candidate, and the relinks are not consulted.
  if (!candidate) return std::nullopt;
  return resolve_asset_file(relinks, candidate->string(), files);
}

}  // namespace datasource
