/*
 * Connects the document load's unresolved assets to the datasource relink search: each asset
 * becomes one missing-file entry, in order, and the search fills the relink map.
 */
#include "tavio/app/commands/relink_search.h"

#include "present/clamp.h"

namespace tavio {

std::vector<datasource::MissingMedia> missing_media_of(const std::vector<present::UnresolvedAsset>& unresolved) {
  std::vector<datasource::MissingMedia> missing;
  missing.reserve(unresolved.size());
  for (const present::UnresolvedAsset& asset : unresolved) {
    std::optional<double> duration;
    // An unknown duration is left empty rather than passed on as a time value.
    if (present::is_known_time(asset.duration)) duration = asset.duration;
    missing.push_back({asset.path.string(), duration});
  }
  return missing;
}

std::size_t search_missing_media(datasource::RelinkMap& relinks,
                                 const std::vector<present::UnresolvedAsset>& unresolved,
                                 const datasource::RelinkSearchServices& services) {
  return datasource::search_missing_media(relinks, missing_media_of(unresolved), services);
}

}  // namespace tavio
