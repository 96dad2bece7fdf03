#pragma once
// Undo and Redo of the open document's history.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

// Takes back the step below the history's cursor (`redo` false) or does the step at it again
// (`redo` true), then refreshes what the edit touched. Nothing to do, or no document: nothing
// happens and nothing is logged.
void undo_or_redo(App& app, bool redo);

void execute(ActionContext& context, action::Undo& undo);
void execute(ActionContext& context, action::Redo& redo);

}  // namespace tavio
