#pragma once
// The document loader's search for media files that have moved: the relink map's search
// roots are searched for the missing files, and every file found is recorded in the map as a
// file remap.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "datasource/relink/relink_map.h"

namespace tavio {

// Returns how many of the missing files were found (and recorded in `relinks`).
std::size_t search_missing_media(datasource::RelinkMap& relinks, const std::vector<std::filesystem::path>& missing);

}  // namespace tavio
