#pragma once
// The turn's drain of the pending-action queue, and the execution of one queued action by
// its variant: each command family declares the executors of its variants in its own header.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

void execute_action(ActionContext& context, Action& action);

// Takes the whole queue, marks every window for repaint once when it was not empty, and
// executes each action in order; actions queued meanwhile wait for the next drain.
void run_pending_actions(App& app, platform::EventLoop& loop);

}  // namespace tavio
