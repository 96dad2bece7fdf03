/*
 * Turns each document and application action into calls on the app: opening through the picker or
 * a given path, saving in place or through the dialog, quitting and opening another window.
 * Opening and quitting first ask about unsaved edits, and a Cancel or a failed save there returns
 * with nothing changed.
 */
#include "tavio/app/commands/document_actions.h"

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/commands/document_save.h"
#include "tavio/app/commands/file_pickers.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/app/core/window_placement.h"
#include "tavio/platform/os_window.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

constexpr const char* kCloseQuestion = "Save changes before closing?";

}  // namespace

void execute(ActionContext& context, action::OpenDocument&) {
  App& app = context.app;
  std::optional<std::filesystem::path> path =
      pick_document_to_open(*app.dialogs, dialog_parent_window(app, context.document_window_id()));
  if (!path) return;
  // The picker comes first, so a cancelled picker never asks about unsaved changes.
  if (!confirm_unsaved_changes(app, kCloseQuestion)) return;
  open_document(app, std::move(*path), false);
}

void execute(ActionContext& context, action::OpenPath& open) {
  if (!confirm_unsaved_changes(context.app, kCloseQuestion)) return;
  open_document(context.app, std::move(open.path), false);
}

void execute(ActionContext& context, action::Save&) { save_document(context.app, false); }

void execute(ActionContext& context, action::SaveAs&) { save_document(context.app, true); }

void execute(ActionContext& context, action::Quit&) {
  if (!confirm_unsaved_changes(context.app, kCloseQuestion)) return;
  // The windows are recorded before the quit flag is set, so the windows open at the end of the
  // run are the ones recorded.
  snapshot_open_windows(context.app);
  context.app.quit = true;
}

void execute(ActionContext& context, action::NewWindow& open) {
  App& app = context.app;
  const std::vector<MonitorRect> monitors = monitor_rects(platform::list_monitors(context.loop));
  // The current monitors are passed in along with the window's source.
  app.create_document_window(context.loop, NewView{open.source}, monitors);
  telemetry::add_breadcrumb("window", "user", telemetry::BreadcrumbLevel::Info, "new window",
                            {{"windows", base::json::JsonValue(static_cast<std::uint64_t>(app.windows.size()))}});
}

}  // namespace tavio
