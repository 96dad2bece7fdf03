#pragma once
// The floating panels of a document window and which of them is foremost: only the foremost
// reacts to Escape. From front to back: the photo-export summary and the export dialog (the
// application's, shown in its dialog window), the add-comment panel, the metrics editor.

#include <optional>

#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

enum class FloatingPanel { MetricsEditor = 0, AddComment = 1, ExportDialog = 2, PhotoExportSummary = 3 };

// Which floating panels are open: the window's own and the application's dialogs.
struct OpenPanels {
  bool metrics_editor = false;
  bool add_comment = false;
  bool export_dialog = false;
  bool photo_export_summary = false;
};

// The foremost of `open`; the application's dialogs count only in their dialog window.
std::optional<FloatingPanel> topmost_floating_panel(const OpenPanels& open, bool dialog_window);

// The window that shows the application's dialogs: the last focused document window while it
// is open, else the first remaining one (so an open dialog stays reachable); none without one.
std::optional<platform::WindowId> dialog_window(const App& app);

// The panels open for document window `id` (nothing for an id that names no document window).
OpenPanels open_panels(const App& app, platform::WindowId id);
std::optional<FloatingPanel> topmost_floating_panel(const App& app, platform::WindowId id);
// With a document open: whether the window's metrics editor or add-comment panel is open.
bool window_has_floating_panel(const App& app, platform::WindowId id);

}  // namespace tavio
