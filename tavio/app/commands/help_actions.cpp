/*
 * Executors of the Help menu, each handing straight to the application's About box or update
 * check.
 */
#include "tavio/app/commands/help_actions.h"

#include "tavio/app/core/app.h"

namespace tavio {

void execute(ActionContext& context, action::ShowAbout&) { context.app.show_about(*context.app.dialogs); }

void execute(ActionContext& context, action::CheckForUpdates&) {
  context.app.check_for_updates();
}

}  // namespace tavio
