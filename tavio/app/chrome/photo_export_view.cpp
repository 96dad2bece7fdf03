/*
 * Exposes the running photo export as a view that copies its label and count and shares its
 * progress object. The summary body is forwarded to photo_export_summary_text.
 */
#include "tavio/app/chrome/photo_export_view.h"

#include "tavio/app/core/app.h"
#include "tavio/app/export/photo_export_summary.h"

namespace tavio {

std::optional<RunningPhotoExportView> running_photo_export(const App& app) {
  // With no running export there is no view, so the popup shows no photo row.
  if (!app.photo_export) return std::nullopt;
  const PhotoExportRunning& running = *app.photo_export;
  return RunningPhotoExportView{running.label, running.photo_count, running.progress};
}

void photo_export_summary_body(const PhotoExportReply& outcome, bool& dismiss, const GuiText& text) {
  photo_export_summary_text(outcome, dismiss, text);
}

}  // namespace tavio
