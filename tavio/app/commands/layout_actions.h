#pragma once
// Executors of a document window's pane-layout edits (split, close, change content, swap) and
// of the boats every pane shows, and opening a pane's metrics editor. Layout edits are saved at once; the boat choice belongs to
// the open document and is not saved.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

void execute(ActionContext& context, action::SplitPane& split);
void execute(ActionContext& context, action::ClosePane& close);
void execute(ActionContext& context, action::SetPaneContent& set);
void execute(ActionContext& context, action::SwapPanes& swap);

// The boat choice changes what the panes need of the analysis: each change asks for it.
// Puts the boat into the slot (listing it nowhere else); nothing for a slot past the end.
void execute(ActionContext& context, action::SetBoatSlot& set);
// Appends the boat unless it is listed.
void execute(ActionContext& context, action::AddBoat& add);
// Unlists the boat while at least two are listed: the last boat stays.
void execute(ActionContext& context, action::RemoveBoat& remove);

// Opens the window's metrics editor on one list of the pane, replacing an editor already open.
void execute(ActionContext& context, action::EditPaneMetrics& edit);

}  // namespace tavio
