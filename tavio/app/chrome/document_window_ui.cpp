/*
 * Draws one pass of a document window's GUI. The window is split into transport, timeline,
 * missing-media and central regions sized up front, and each region is filled by its own panel
 * code. The floating panels and the export dialogs are drawn on top. Actions collect in
 * inputs.actions instead of changing the app during drawing. The returned layout holds the regions
 * and the transport's control rectangles.
 */
#include "tavio/app/chrome/document_window_ui.h"

#include <algorithm>

#include "tavio/app/core/app.h"
#include "tavio/app/chrome/floating_panels.h"
#include "tavio/app/chrome/missing_media_bar.h"
#include "tavio/app/chrome/panel_seams.h"
#include "tavio/app/export/export_dialog_window.h"
#include "tavio/app/media_window/media_offset_control.h"
#include "tavio/app/panes/metrics_editor/metrics_editor_window.h"
#include "tavio/app/chrome/timeline_ui.h"
#include "tavio/app/chrome/transport_panel.h"
#include "tavio/app/chrome/window_panes.h"
#include "tavio/app/widgets/popup_escape.h"

namespace tavio {
namespace {

// The toolkit's least height of a bottom panel.
constexpr float kTransportMinHeight = 20.0f;

// The panels' heights are known before anything is drawn, so every pass lays the window out
// for what it draws in that pass.
WindowRegions lay_out(const WindowPassInputs& inputs) {
  // A bar is one frame height plus vertical padding; the transport bar never goes below the
  // toolkit minimum.
  const float bars = ImGui::GetFrameHeight() + 2.0f * kPanelPaddingY;
  const float transport = std::max(kTransportMinHeight, bars);
  float timeline = 0.0f;
  // The timeline takes its measured height with a document open, a fixed loading height while one
  // loads, and otherwise 0, which hides it.
  if (inputs.timeline_shown && inputs.document_open) {
    timeline = timeline_height(inputs.app, inputs.window) + 2.0f * kPanelPaddingY;
  } else if (inputs.timeline_shown && inputs.pending_load) {
    timeline = kTimelineLoadingHeight + 2.0f * kPanelPaddingY;
  }
  // The missing-media bar appears only for an open document with something missing.
  const float missing = inputs.document_open && !inputs.missing_media.empty() ? bars : 0.0f;
  return window_regions(gui_work_area(), transport, timeline, missing);
}

}  // namespace

WindowPassLayout document_window_ui(WindowPassInputs& inputs, const GuiText& text) {
  App& app = inputs.app;
  const platform::WindowId id = inputs.window;
  // Escape over a menu or popup closes it and nothing else: the floating panels and the
  // timeline see it only when none was open.
  close_popups_on_escape();
  // True while a floating panel or a popup is open; the value is passed to the timeline.
  const bool popup = window_has_floating_panel(app, id) || popup_open();
  WindowPassLayout layout{lay_out(inputs), {}};
  const WindowRegions& regions = layout.regions;

  begin_edge_panel("transport", regions.transport, true);
  layout.transport = transport_panel(inputs, text);
  ImGui::End();

  // Regions of zero height get no panel at all.
  if (regions.timeline.height() > 0.0f) {
    begin_edge_panel("timeline", regions.timeline, true);
    if (inputs.document_open) {
      timeline_ui(app, id, popup, inputs.actions);
    } else {
      timeline_loading_text(text);
    }
    ImGui::End();
  }

  if (regions.missing_media.height() > 0.0f) {
    begin_edge_panel("missing_media", regions.missing_media, false);
    missing_media_bar(inputs.missing_media, inputs.actions);
    ImGui::End();
  }

  begin_fixed_panel("pane_area", regions.central, ImVec2(0.0f, 0.0f));
  draw_window_panes({app, text, id, regions.central.min, regions.central.max, inputs.document_open,
                     inputs.pending_load, inputs.missing_media, inputs.actions});
  ImGui::End();

  // The floating panels need a loaded document; each panel handles Escape only when it is the
  // topmost.
  if (inputs.document_open) {
    media_offset_control(app, text, id, inputs.actions);
    metrics_editor_window(app, text, id, inputs.actions,
                          topmost_floating_panel(app, id) == FloatingPanel::MetricsEditor);
    add_comment_panel(app, text, id, inputs.actions);
  }
  // The export dialogs are drawn only in the window chosen to host them.
  if (dialog_window(app) == id) {
    if (export_dialog_open(app)) {
      export_dialog_panel(app, text, topmost_floating_panel(app, id) == FloatingPanel::ExportDialog);
    }
    // The summary is cleared when its panel returns true.
    if (photo_export_summary_panel(app, text)) clear_photo_export_summary(app);
  }
  return layout;
}

}  // namespace tavio
