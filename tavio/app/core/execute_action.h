#pragma once
// Executes one queued action by its variant: each command family declares the executors of
// its variants in its own header; a variant whose family is not built yet does nothing.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

void execute_action(ActionContext& context, Action& action);

}  // namespace tavio
