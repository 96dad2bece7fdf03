#pragma once
// Executors of the document and application commands.

#include "tavio/app/commands/action.h"
#include "tavio/app/commands/action_queue.h"

namespace tavio {

// Asks about unsaved changes, then loads the document in place of the open one.
void execute(ActionContext& context, action::OpenPath& open);
// Asks about unsaved changes, records the open windows and ends the run after this turn.
void execute(ActionContext& context, action::Quit& quit);

}  // namespace tavio
