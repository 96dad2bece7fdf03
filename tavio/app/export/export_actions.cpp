/*
 * Runs the export commands against the open document. Video and maneuver-clip exports first check
 * that the document still plays the named source; if it does not, they log and stop, and otherwise
 * they open the export dialog in the matching mode for the command's document window. Maneuver
 * clips also need at least one timeline maneuver. Photo exports skip the source check and go
 * straight to the photo export request.
 */
#include "tavio/app/export/export_actions.h"

#include <algorithm>

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/export/export_entry_points.h"

namespace tavio {
namespace {

// Whether the open document plays a media source with exactly this key.
bool document_has_source(const App& app, const std::string& key) {
  // app.document is dereferenced without a check, so these executors must only run while a
  // document is open.
  const std::vector<PlaybackSession>& sessions = app.document->sessions;
  return std::any_of(sessions.begin(), sessions.end(), [&](const PlaybackSession& s) { return s.key == key; });
}

}  // namespace

void execute(ActionContext& context, action::ExportVideo& request) {
  App& app = context.app;
  if (!document_has_source(app, request.source)) {
    base::log("tavio", "export: {} is not in this document", request.source);
    return;
  }
  open_export_dialog(app, context.document_window_id(), request.source, ExportDialogMode::Video);
}

void execute(ActionContext& context, action::ExportPhoto& request) {
  // The source is handed on unchecked; unlike the video path, no "not in this document" line is
  // logged here.
  request_photo_export(context.app, context.document_window_id(), request.source, PhotoExportMode::AtPlayhead);
}

void execute(ActionContext& context, action::ExportAllPhotos& request) {
  request_photo_export(context.app, context.document_window_id(), request.source, PhotoExportMode::AllPhotos);
}

void execute(ActionContext& context, action::ExportManeuverClips& request) {
  App& app = context.app;
  if (!document_has_source(app, request.source)) {
    base::log("tavio", "maneuver export: {} is not in this document", request.source);
    return;
  }
  // The export menu offers the item disabled then.
  if (app.document->model.timeline.maneuvers.empty()) return;
  open_export_dialog(app, context.document_window_id(), request.source, ExportDialogMode::ManeuverClips);
}

}  // namespace tavio
