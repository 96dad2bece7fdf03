#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "datasource/import/file_system.h"
#include "datasource/relink/relink_map.h"

namespace datasource {

// Where a missing media file expected at `candidate` is now, by the remembered answers:
// file remaps first (in order; one whose target is gone is passed over), then folder remaps
// of the candidate's folder joined with its file name. Only paths that exist are returned.
std::optional<std::filesystem::path> resolve_asset_file(const RelinkMap& map, std::string_view candidate,
                                                        const FileSystem& files = local_file_system());

// Whether a stored media path stays missing after the remembered answers are applied.
bool is_unresolved_by_relinks(const RelinkMap& map, std::string_view path, const FileSystem& files);

}  // namespace datasource
