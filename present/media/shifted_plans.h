#pragma once
// A media-offset nudge applied to plans that are already built: the listed files of a group
// move by the same seconds and every list stays in start order, so the plan equals the one
// the nudged document would give without reading the disk again.

#include <cstddef>
#include <vector>

#include "present/media/media_plans.h"

namespace present {

// Moves the spans, photos, missing files (those with a start) and sound files of the listed
// asset indices by `seconds`; spans and missing files are sorted by start again (stable).
void shift_plan_assets(MediaGroupPlan& plan, const std::vector<std::size_t>& assets, double seconds);

// Moves the audible files of the listed asset indices by `seconds` and sorts them by start
// again (stable).
void shift_audio_files(AudioGroupPlan& group, const std::vector<std::size_t>& assets, double seconds);

}  // namespace present
