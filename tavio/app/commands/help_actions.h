#pragma once
// Executors of the Help menu's commands: the About box and the check for a newer version.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

void execute(ActionContext& context, action::ShowAbout& about);
// Without an update feed for this installation the box says why; otherwise the check starts
// and its outcome is shown when it arrives.
void execute(ActionContext& context, action::CheckForUpdates& check);

}  // namespace tavio
