#pragma once
// Executors of the media window's structural edits: removing media files, moving them to
// another or a new group, deleting, adding and renaming groups. Each resolves the window's
// references against the document first and becomes one undoable step.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

// Asks before removing; the selection is resolved again after the answer.
void execute(ActionContext& context, action::RemoveMedia& remove);
void execute(ActionContext& context, action::MoveMedia& move);
// Asks before deleting; the group is resolved again after the answer.
void execute(ActionContext& context, action::RemoveMediaGroup& remove);
void execute(ActionContext& context, action::AddMediaGroup& add);
void execute(ActionContext& context, action::RenameMediaGroup& rename);

}  // namespace tavio
