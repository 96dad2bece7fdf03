/*
 * Finds which floating panels a document window has open and which of them is foremost.
 * open_panels gathers a window's open flags, and dialog_window picks the one window that shows the
 * application's dialogs. topmost_floating_panel then ranks the flags, and the export dialog and
 * the photo-export summary count only in that dialog window.
 */
#include "tavio/app/chrome/floating_panels.h"

#include "tavio/app/core/app.h"
#include "tavio/app/chrome/panel_seams.h"
#include "tavio/app/export/export_dialog_window.h"
#include "tavio/app/panes/metrics_editor/metrics_editor_window.h"

namespace tavio {

// The checks run front to back: an open summary in the dialog window outranks an open metrics
// editor.
std::optional<FloatingPanel> topmost_floating_panel(const OpenPanels& open, bool dialog_window) {
  if (dialog_window && open.photo_export_summary) return FloatingPanel::PhotoExportSummary;
  if (dialog_window && open.export_dialog) return FloatingPanel::ExportDialog;
  if (open.add_comment) return FloatingPanel::AddComment;
  if (open.metrics_editor) return FloatingPanel::MetricsEditor;
  return std::nullopt;
}

std::optional<platform::WindowId> dialog_window(const App& app) {
  // The last focused window counts only while it is still in app.windows.
  if (app.last_focused_window && app.windows.count(*app.last_focused_window) != 0) return app.last_focused_window;
  const std::vector<platform::WindowId> order = app.windows_in_order();
  if (order.empty()) return std::nullopt;
  return order.front();
}

OpenPanels open_panels(const App& app, platform::WindowId id) {
  OpenPanels open;
  if (app.windows.count(id) == 0) return open;
  open.metrics_editor = metrics_editor_open(app, id);
  open.add_comment = add_comment_open(app, id);
  open.export_dialog = export_dialog_open(app);
  open.photo_export_summary = photo_export_summary_open(app);
  return open;
}

std::optional<FloatingPanel> topmost_floating_panel(const App& app, platform::WindowId id) {
  // An unknown id yields no panel, even while the application's dialogs are open.
  if (app.windows.count(id) == 0) return std::nullopt;
  return topmost_floating_panel(open_panels(app, id), dialog_window(app) == id);
}

bool window_has_floating_panel(const App& app, platform::WindowId id) {
  // Only the window's own two panels count here, never the application's dialogs.
  if (!app.document || app.windows.count(id) == 0) return false;
  const OpenPanels open = open_panels(app, id);
  return open.metrics_editor || open.add_comment;
}

}  // namespace tavio
