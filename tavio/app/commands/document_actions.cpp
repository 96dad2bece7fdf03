#include "tavio/app/commands/document_actions.h"

#include "tavio/app/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/window_bookkeeping.h"

namespace tavio {

void execute(ActionContext& context, action::OpenPath& open) {
  if (!confirm_unsaved_changes(context.app, "Save changes before closing?")) return;
  open_document(context.app, std::move(open.path), false);
}

void execute(ActionContext& context, action::Quit&) {
  if (!confirm_unsaved_changes(context.app, "Save changes before closing?")) return;
  snapshot_open_windows(context.app);
  context.app.quit = true;
}

}  // namespace tavio
