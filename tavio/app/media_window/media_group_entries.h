#pragma once
// The media groups as the media window's header and menus list them: label, address, the
// playback source that can be muted, and the file count.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "datasource/document/media_group.h"
#include "present/media/media_plans.h"
#include "tavio/app/core/action.h"

namespace tavio {

struct MediaGroupEntry {
  std::string label;
  GroupReference group;
  // The key of the group's playback source; none when nothing of the group can play.
  std::optional<std::string> source_key;
  bool audible = false;
  std::size_t file_count = 0;

  bool operator==(const MediaGroupEntry&) const = default;
};

// One entry per group in document order. `plans` are the open document's media plans (one per
// group), `audible` the playback sources in the audio mix.
std::vector<MediaGroupEntry> media_group_entries(const std::vector<datasource::MediaGroup>& groups,
                                                 const std::vector<present::MediaGroupPlan>& plans,
                                                 const std::vector<std::string>& audible);

}  // namespace tavio
