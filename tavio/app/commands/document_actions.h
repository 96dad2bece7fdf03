#pragma once
// Executors of the document and application commands: open (through the picker or by path),
// save, save as, quit and a new document window.

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"

namespace tavio {

// The picker first, then the question about unsaved changes, then the load.
void execute(ActionContext& context, action::OpenDocument& open);
// Asks about unsaved changes, then loads the document in place of the open one.
void execute(ActionContext& context, action::OpenPath& open);
void execute(ActionContext& context, action::Save& save);
void execute(ActionContext& context, action::SaveAs& save);
// Asks about unsaved changes, records the open windows and ends the run after this turn.
void execute(ActionContext& context, action::Quit& quit);
// One more document window, showing the given media source (else the first) of the document.
void execute(ActionContext& context, action::NewWindow& open);

}  // namespace tavio
