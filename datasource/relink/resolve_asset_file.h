#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "datasource/relink/relink_map.h"

namespace datasource {

// Where a missing media file expected at `candidate` is now, by the remembered answers:
// file remaps first (in order; one whose target is gone is passed over), then folder remaps
// of the candidate's folder joined with its file name. Only paths that exist are returned.
std::optional<std::filesystem::path> resolve_asset_file(const RelinkMap& map,
                                                        std::string_view candidate);

}  // namespace datasource
