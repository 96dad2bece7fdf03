// The metrics editor's modal panel in a document window: it hands the body what it shows,
// applies what the body asks for to the pane's metric set and the application's defaults, and
// sets the overlay scale when the user changes the size controls.
#include <imgui.h>
#include <imgui_internal.h>

#include <set>

#include "present/media_pane/overlay_placement.h"
#include "present/metrics_editor/metrics_editor_rules.h"
#include "tavio/app/core/app.h"
#include "tavio/app/widgets/floating_panel_frame.h"
#include "tavio/app/core/derived_metrics.h"
#include "tavio/app/panes/metrics_editor/metrics_editor_body.h"
#include "tavio/app/panes/metrics_editor/metrics_editor_window.h"
#include "tavio/app/widgets/traced_items.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {

using present::PaneKind;

// Builds the body's inputs from the pane's current content, the document and the main viewport. A
// pane with no content falls back to a default PaneContent's kind. The `added` set is built from
// the row names, so duplicate names collapse to one entry and the body can mark catalogue channels
// that are already listed. The panel size follows the viewport's work area.
MetricsEditorInputs editor_inputs(const App& app, const DocumentWindow& window, const MetricsEditorState& state,
                                  const std::vector<present::Metric>& list) {
  const present::PaneKind kind = window.layout.content_of(state.pane).value_or(present::PaneContent{}).kind();
  const ImVec2 area = ImGui::GetMainViewport()->WorkSize;
  MetricsEditorInputs in;
  in.title = present::metrics_editor_title(state.which);
  in.pane = state.pane;
  in.which = state.which;
  // Tells the body whether list `which` is the one in force at the current playhead.
  in.displayed = present::edited_list_displayed(
      present::after_gun_at(app.document->model.map, app.document->clock.now()), state.which);
  in.chart = kind == PaneKind::Chart;
  in.overlay = kind == PaneKind::Media || kind == PaneKind::Map;
  in.row_names = present::metric_row_names(list);
  in.added = std::set<std::string>(in.row_names.begin(), in.row_names.end());
  in.catalogue = present::metrics_editor_catalogue(app.document->model.analysis.channel_names);
  in.size = present::metrics_editor_size(area.x, area.y);
  return in;
}

// The pane's set changed: it is drawn, its channels are worked out and the layout is kept.
void pane_metrics_changed(App& app, DocumentWindow& window) {
  // Repaints, recomputes derived metrics, records the open windows' layouts and saves the
  // application state, so the changed set persists.
  window.needs_repaint = true;
  refresh_derived_metrics(app);
  snapshot_open_windows(app);
  save_app_state(app.state);
}

void close_editor(DocumentWindow& window) {
  // Clearing the optional is what metrics_editor_open tests, so the editor stops being drawn from
  // the next frame.
  window.metrics_editor.reset();
  window.needs_repaint = true;
}

}  // namespace

bool metrics_editor_open(const App& app, platform::WindowId id) {
  const auto found = app.windows.find(id);
  return found != app.windows.end() && found->second.metrics_editor.has_value();
}

void metrics_editor_window(App& app, const GuiText& text, platform::WindowId id, std::vector<Action>&,
                           bool escape_allowed) {
  const auto found = app.windows.find(id);
  if (found == app.windows.end() || !found->second.metrics_editor) return;
  DocumentWindow& window = found->second;
  // A copy: this frame's edits go into it and are moved back at the end only when the editor stays
  // open, so closing discards the filter and the controls.
  MetricsEditorState state = *window.metrics_editor;
  present::PaneState* leaf = window.layout.leaf(state.pane);
  // A closed document, or a pane no longer in the layout, closes the editor instead of drawing it.
  if (!app.document || leaf == nullptr) {
    close_editor(window);
    return;
  }

  // A scale chosen elsewhere since the last frame shows in the controls.
  const present::OverlayScale setting = app.state.settings.overlay_scale;
  present::OverlayControls controls{state.match_pane_size, state.fixed_scale};
  // seen_scale holds the setting last folded into the controls. The controls follow a changed
  // setting only once, so on later frames the user's own edits are kept.
  if (!(setting == state.seen_scale)) {
    controls = present::controls_following_setting(controls, setting);
    state.seen_scale = setting;
  }
  // The controls as they were before the body runs. overlay_scale_to_queue compares them with the
  // edited controls, so a scale is queued only for a change made in this frame.
  const present::OverlayControls shown = controls;
  // 0 edits the before-gun list; any other value edits the after-gun list.
  const std::vector<present::Metric>& list = state.which == 0 ? leaf->metrics.before_gun : leaf->metrics.after_gun;
  const MetricsEditorInputs inputs = editor_inputs(app, window, state, list);

  present::MetricsEditorRequests requests;
  // The ID is scoped by pane, so editors opened on different panes keep separate widget state.
  ImGui::PushOverrideID(pane_scoped_id("metrics-editor", state.pane));
  if (begin_floating_modal("metrics-editor", inputs.size.width, inputs.size.height)) {
    metrics_editor_body(text, inputs, state.filter, controls, requests);
    // A backdrop click, or Escape where allowed, only sets requests.close, so every way of closing
    // goes through the same path below.
    if (backdrop_clicked() || (escape_allowed && escape_pressed())) requests.close = true;
    if (requests.close) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  ImGui::PopID();

  state.match_pane_size = controls.match_pane_size;
  state.fixed_scale = controls.fixed_scale;
  if (const auto scale = present::overlay_scale_to_queue(shown, controls, setting)) {
    // The scale is not set here: it is queued as a pending action for the application.
    app.pending_actions.push_back(PendingAction{AppTarget{}, action::SetOverlayScale{*scale}});
  }
  // Returns whether the pane's set changed; only then is the pane repainted, the derived metrics
  // refreshed and the state saved.
  if (present::apply_metrics_editor_requests(leaf->metrics, state.which, inputs.chart, requests)) {
    pane_metrics_changed(app, window);
  }
  if (requests.set_as_default) {
    (inputs.chart ? app.state.default_chart_metrics : app.state.default_overlay_metrics) = leaf->metrics;
    save_app_state(app.state);
  }
  if (requests.close) {
    close_editor(window);
  } else {
    // Moved back, so the filter, the controls and seen_scale carry over to the next frame.
    window.metrics_editor = std::move(state);
  }
}

}  // namespace tavio
