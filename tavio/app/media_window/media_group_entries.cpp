/*
 * Builds one header entry per media group, in document order. Each group is paired with its
 * playback source, which exists only when its plan has spans or audio, and marked audible when its
 * key is in the mix list. media_group_rows_step supplies each entry's label, key, name and file
 * count.
 */
#include "tavio/app/media_window/media_group_entries.h"

#include <algorithm>
#include <utility>

#include "tavio/app/core/list_steps.h"

namespace tavio {

std::vector<MediaGroupEntry> media_group_entries(const std::vector<datasource::MediaGroup>& groups,
                                                 const std::vector<present::MediaGroupPlan>& plans,
                                                 const std::vector<std::string>& audible) {
  // Every source that can play, with whether it is in the audio mix.
  std::vector<std::pair<std::string, bool>> sources;
  for (const present::MediaGroupPlan& plan : plans) {
    // A plan with neither spans nor audio is left out, so its group gets no source key and no
    // speaker.
    if (plan.spans.empty() && plan.audio.empty()) continue;
    sources.emplace_back(plan.key, std::find(audible.begin(), audible.end(), plan.key) != audible.end());
  }
  const std::vector<std::string> keys = present::media_group_keys(groups);
  std::vector<MediaGroupEntry> entries;
  entries.reserve(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    MediaGroupRow<bool> row = media_group_rows_step(groups[i], i, keys, sources);
    MediaGroupEntry entry;
    entry.label = std::move(row.label);
    entry.group = GroupReference{std::move(row.key), std::move(row.name)};
    entry.file_count = row.asset_count;
    // flag is set only when the group matched a playable source; otherwise source_key stays empty
    // and audible false.
    if (row.flag) {
      entry.source_key = keys[i];
      entry.audible = *row.flag;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace tavio
