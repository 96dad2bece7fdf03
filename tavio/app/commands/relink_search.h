#pragma once
// The document loader's search for media files that have moved: the relink map's search
// roots are searched for the files a load could not find, and every file found is recorded
// in the map as a file remap.

#include <cstddef>
#include <vector>

#include "datasource/relink/relink_map.h"
#include "datasource/relink/relink_search.h"
#include "present/media/media_plans.h"

namespace tavio {

// The load's missing files as the search takes them: expected path and recorded length.
std::vector<datasource::MissingMedia> missing_media_of(const std::vector<present::UnresolvedAsset>& unresolved);

// Returns how many of the missing files were found (and recorded in `relinks`).
std::size_t search_missing_media(datasource::RelinkMap& relinks,
                                 const std::vector<present::UnresolvedAsset>& unresolved,
                                 const datasource::RelinkSearchServices& services = {});

}  // namespace tavio
