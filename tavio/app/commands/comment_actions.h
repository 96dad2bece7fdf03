#pragma once
// Executors of the comment actions: opening a window's add-comment form, adding a boat's
// comment and deleting one, each of the last two an undoable step of the open document.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

// Opens the window's form at the time (else the playhead) unless one is open already.
void execute(ActionContext& context, action::BeginComment& begin);
// A refused comment reopens the window's form with its text.
void execute(ActionContext& context, action::AddComment& add);
// Asks before deleting; the comment is looked up again after the answer, since the document
// may have changed while the question was open.
void execute(ActionContext& context, action::DeleteComment& remove);

}  // namespace tavio
