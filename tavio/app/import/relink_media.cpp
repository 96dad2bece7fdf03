/*
 * Handles "Locate…" for a missing media file. The picked replacements are recorded under the
 * missing path in app.state.relinks, the state is saved, and a document is reopened so the loader
 * sees the new mapping.
 */
#include "tavio/app/import/relink_media.h"

#include "datasource/relink/relink_answer.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/import/media_pickers.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/state/storage.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {

void relink_media(App& app, std::optional<platform::WindowId> window, const action::RelinkMedia& relink) {
  // Asked first because a document reloads afterwards; declining leaves the relink map unchanged.
  if (!confirm_unsaved_changes(app, "Save changes before relinking media?")) return;
  const std::vector<std::filesystem::path> picked =
      pick_replacement_file(*app.dialogs, dialog_parent_window(app, window), relink.path, relink.audio);
  if (picked.empty()) return;
  datasource::record_picked_paths(app.state.relinks, relink.path, picked);
  save_app_state(app.state);
  telemetry::add_breadcrumb("media", "user", telemetry::BreadcrumbLevel::Info, "relinked",
                            {{"picked", base::json::JsonValue(static_cast<std::uint64_t>(picked.size()))}});
  if (app.document) {
    open_document(app, app.document->path, true);
  } else if (!app.state.recent.empty() && confirm_unsaved_changes(app, "Save changes before closing?")) {
    open_document(app, app.state.recent.front(), false);
  }
}

void execute(ActionContext& context, action::RelinkMedia& relink) { relink_media(context.app, context.window_id, relink); }

}  // namespace tavio
