#pragma once
// Where an asset's media file is on disk, asking a file system which paths exist: the rules of
// `Asset::existing_file_path` and `Asset::locate_file`, for callers that keep the disk's answers
// (a window listing thousands of files on every frame) instead of asking the disk each time.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datasource/document/asset.h"
#include "datasource/import/file_system.h"
#include "datasource/relink/relink_map.h"

namespace datasource {

// The folder joined with each component in turn.
std::filesystem::path join_components(std::filesystem::path folder, const std::vector<std::string>& components);

// The stored path when it exists, else the document folder joined with the relative
// components when that exists.
std::optional<std::filesystem::path> existing_asset_file(const Asset& asset,
                                                         const std::filesystem::path& document_folder,
                                                         const FileSystem& files);

// The existing file, else where the remembered relink answers put the candidate.
std::optional<std::filesystem::path> locate_asset_file(const Asset& asset, const std::filesystem::path& document_folder,
                                                       const RelinkMap& relinks, const FileSystem& files);

}  // namespace datasource
