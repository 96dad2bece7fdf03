#pragma once
// Executors of the comment actions: adding a boat's comment and deleting one, each an undoable
// step of the open document.

#include "tavio/app/commands/action.h"
#include "tavio/app/commands/action_queue.h"

namespace tavio {

void execute(ActionContext& context, action::AddComment& add);
// Asks before deleting; the comment is looked up again after the answer, since the document
// may have changed while the question was open.
void execute(ActionContext& context, action::DeleteComment& remove);

}  // namespace tavio
