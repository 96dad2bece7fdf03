#pragma once
// Where files just added to a media group lie on the timeline, read from the re-planned groups.

#include <cstddef>
#include <optional>
#include <vector>

#include "present/media/media_plans.h"
#include "present/timeline/timeline_model.h"

namespace present {

// The earliest start and the latest end among the group's assets at positions
// [first, first + count) (videos, photos, audio and missing files alike), known times only;
// none when the group has no plan or none of those assets has a known time.
std::optional<TimeSpan> added_assets_extent(const std::vector<MediaGroupPlan>& plans, std::size_t group,
                                            std::size_t first, std::size_t count);

}  // namespace present
