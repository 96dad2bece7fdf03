#pragma once
// Executor of the media window's time changes: which recorded time places the selected files,
// a time set by hand, the zone their times are read in, and their offset. The files must lie
// in one group; each change is one undoable step.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

void execute(ActionContext& context, action::SetMediaTime& change);

}  // namespace tavio
