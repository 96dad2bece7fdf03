#include "tavio/app/media_window/media_group_entries.h"

#include <algorithm>

namespace tavio {

std::vector<MediaGroupEntry> media_group_entries(const std::vector<datasource::MediaGroup>& groups,
                                                 const std::vector<present::MediaGroupPlan>& plans,
                                                 const std::vector<std::string>& audible) {
  std::vector<MediaGroupEntry> entries;
  entries.reserve(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    MediaGroupEntry entry;
    entry.label = present::group_label(groups[i], i);
    entry.group = GroupReference{groups[i].key, groups[i].name};
    entry.file_count = groups[i].assets.size();
    const auto plan = std::find_if(plans.begin(), plans.end(),
                                   [&](const present::MediaGroupPlan& p) { return p.group_index == i; });
    if (plan != plans.end() && (!plan->spans.empty() || !plan->audio.empty())) {
      entry.source_key = plan->key;
      entry.audible = std::find(audible.begin(), audible.end(), plan->key) != audible.end();
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace tavio
