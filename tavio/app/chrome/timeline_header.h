#pragma once
// The timeline's header column: one row per media group (a name that opens the group's files,
// a speaker that mutes or plays its sound) and the "Data" row.

#include <string>
#include <vector>

#include "present/media/media_plans.h"
#include "tavio/app/chrome/timeline_paint.h"
#include "tavio/app/core/action.h"

namespace tavio {

struct HeaderAudio {
  const std::vector<present::AudioGroupPlan>& groups;  // the groups that have sound
  const std::vector<std::string>& audible;
};

// The group rows (not on a collapsed timeline) and the "Data" row; clicks append actions.
void timeline_header_rows(const TimelinePainter& p, const std::vector<present::CoverageBand>& bands,
                          const HeaderAudio& audio, std::vector<Action>& actions);

}  // namespace tavio
