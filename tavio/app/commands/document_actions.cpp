#include "tavio/app/commands/document_actions.h"

#include <algorithm>

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/commands/document_save.h"
#include "tavio/app/commands/file_pickers.h"
#include "tavio/app/export/export_entry_points.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/app/core/window_placement.h"
#include "tavio/platform/os_window.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

constexpr const char* kCloseQuestion = "Save changes before closing?";

// Whether the open document plays a media source with exactly this key.
bool document_has_source(const App& app, const std::string& key) {
  const std::vector<PlaybackSession>& sessions = app.document->sessions;
  return std::any_of(sessions.begin(), sessions.end(), [&](const PlaybackSession& s) { return s.key == key; });
}

// The invoking window's id while it is an open document window.
std::optional<WindowId> present_window(const ActionContext& context) {
  if (context.window == nullptr) return std::nullopt;
  return context.window_id;
}

}  // namespace

void execute(ActionContext& context, action::OpenDocument&) {
  App& app = context.app;
  std::optional<std::filesystem::path> path =
      pick_document_to_open(*app.dialogs, dialog_parent_window(app, present_window(context)));
  if (!path) return;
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
  snapshot_open_windows(context.app);
  context.app.quit = true;
}

void execute(ActionContext& context, action::NewWindow& open) {
  App& app = context.app;
  const std::vector<MonitorRect> monitors = monitor_rects(platform::list_monitors(context.loop));
  app.create_document_window(context.loop, NewView{open.source}, monitors);
  telemetry::add_breadcrumb("window", "user", telemetry::BreadcrumbLevel::Info, "new window",
                            {{"windows", base::json::JsonValue(static_cast<std::uint64_t>(app.windows.size()))}});
}

void execute(ActionContext& context, action::ExportVideo& request) {
  App& app = context.app;
  if (!document_has_source(app, request.source)) {
    base::log("tavio", "export: {} is not in this document", request.source);
    return;
  }
  open_export_dialog(app, present_window(context), request.source, ExportDialogMode::Video);
}

void execute(ActionContext& context, action::ExportPhoto& request) {
  request_photo_export(context.app, present_window(context), request.source, PhotoExportMode::AtPlayhead);
}

void execute(ActionContext& context, action::ExportAllPhotos& request) {
  request_photo_export(context.app, present_window(context), request.source, PhotoExportMode::AllPhotos);
}

void execute(ActionContext& context, action::ExportManeuverClips& request) {
  App& app = context.app;
  if (!document_has_source(app, request.source)) {
    base::log("tavio", "maneuver export: {} is not in this document", request.source);
    return;
  }
  // The export menu offers the item disabled then.
  if (app.document->model.timeline.maneuvers.empty()) return;
  open_export_dialog(app, present_window(context), request.source, ExportDialogMode::ManeuverClips);
}

}  // namespace tavio
