/*
 * Executors for the per-pane settings in a document window's layout, the per-pane map view state
 * and the timeline's visibility. Layout settings pass through change_pane_setting, which compares
 * with the layout's getter first and only on a real change records the windows, saves the app
 * state and repaints every window. Colouring settings also refresh the derived metrics after such
 * a change. Map zoom and follow work on the window's MapPaneView for the pane; zoom only marks the
 * window for repaint and writes no state.
 */
#include "tavio/app/commands/pane_setting_actions.h"

#include <cmath>
#include <optional>

#include "present/timeline/timeline_gestures.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/core/derived_metrics.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {

using present::Layout;

// The windows are recorded and written with the changed layout, and every window repainted.
void save_changed_layout(App& app) {
  // The windows are recorded before saving, so the saved state holds the new layout.
  snapshot_open_windows(app);
  save_app_state(app.state);
  request_repaint_all(app);
}

// Sets one setting of one pane when it differs from what the pane has; true when the layout
// changed (and was saved).
template <class T>
bool change_pane_setting(ActionContext& context, PaneId pane, T value, std::optional<T> (Layout::*getter)(std::uint64_t) const,
                         bool (Layout::*setter)(std::uint64_t, T)) {
  Layout& layout = context.window->layout;
  // An unchanged value, or a setter that returns false, leaves the layout unsaved and returns
  // false.
  if ((layout.*getter)(pane) == value) return false;
  if (!(layout.*setter)(pane, value)) return false;
  save_changed_layout(context.app);
  return true;
}

// The same for a setting whose colouring may need derived channels that are not there yet.
template <class T>
void change_map_colouring(ActionContext& context, PaneId pane, T value, std::optional<T> (Layout::*getter)(std::uint64_t) const,
                          bool (Layout::*setter)(std::uint64_t, T)) {
  // Derived metrics are refreshed only when the layout actually changed.
  if (change_pane_setting(context, pane, value, getter, setter)) refresh_derived_metrics(context.app);
}

MapPaneView& map_view_of(DocumentWindow& window, PaneId pane) { return window.map_views[pane]; }

}  // namespace

void execute(ActionContext& context, action::SetPaneFit& set) {
  change_pane_setting(context, set.pane, set.fit, &Layout::fit_of, &Layout::set_fit);
}

void execute(ActionContext& context, action::SetPaneTimeWindow& set) {
  // Only kinds 0 and 1 are accepted before the cast to TimeWindowKind.
  if (set.which > 1) return;
  const auto which = static_cast<present::TimeWindowKind>(set.which);
  Layout& layout = context.window->layout;
  // The comparison is against the sanitized window, so a request that sanitizes to the current one
  // saves nothing.
  if (layout.time_window(set.pane, which) == present::TimeWindow::sanitized(set.before_secs, set.after_secs)) return;
  if (!layout.set_time_window(set.pane, which, set.before_secs, set.after_secs)) return;
  save_changed_layout(context.app);
}

void execute(ActionContext& context, action::SetMapBearing& set) {
  change_pane_setting(context, set.pane, set.bearing, &Layout::map_bearing_of, &Layout::set_map_bearing);
}

void execute(ActionContext& context, action::ZoomMap& zoom) {
  // Factors multiply into pending_zoom: 2 and then 0.5 bring it back to where it was. A zero,
  // negative or non-finite factor is ignored.
  if (!std::isfinite(zoom.factor) || zoom.factor <= 0) return;
  map_view_of(*context.window, zoom.pane).pending_zoom *= zoom.factor;
  context.window->needs_repaint = true;
}

void execute(ActionContext& context, action::SetMapFollow& set) {
  App& app = context.app;
  DocumentWindow& window = *context.window;
  // Follow value 2 asks the view to freeze, unless it is already free, and leaves the layout and
  // its saved state untouched.
  if (set.follow == 2) {
    MapPaneView& view = map_view_of(window, set.pane);
    if (!view.free_view) view.freeze_requested = true;
    window.needs_repaint = true;
    request_repaint_all(app);
    return;
  }
  if (set.follow > 2) return;
  // 0 selects BoatsAndCourse and 1 selects Boats; values above 2 were rejected just above.
  const auto follow = set.follow == 0 ? present::MapFollow::BoatsAndCourse : present::MapFollow::Boats;
  bool layout_changed = false;
  // The layout's follow setting changes only while a document is open, but the view below is reset
  // in either case.
  if (app.document && window.layout.map_follow_of(set.pane) != follow) {
    window.layout.set_map_follow(set.pane, follow);
    layout_changed = true;
  }
  MapPaneView& view = map_view_of(window, set.pane);
  // Going back to following drops any free view and any pending freeze, and resets the tracking
  // zoom to 1.
  view.free_view.reset();
  view.tracking_zoom = 1.0;
  view.freeze_requested = false;
  window.needs_repaint = true;
  // Saving happens only when the layout changed; the view reset alone is not saved.
  if (layout_changed) {
    snapshot_open_windows(app);
    save_app_state(app.state);
  }
  request_repaint_all(app);
}

void execute(ActionContext& context, action::SetMapMode& set) {
  change_map_colouring(context, set.pane, set.mode, &Layout::map_mode_of, &Layout::set_map_mode);
}

void execute(ActionContext& context, action::SetMapRange& set) {
  change_pane_setting(context, set.pane, set.range, &Layout::map_range_of, &Layout::set_map_range);
}

void execute(ActionContext& context, action::SetMapColorMode& set) {
  change_map_colouring(context, set.pane, set.mode, &Layout::map_color_mode_of, &Layout::set_map_color_mode);
}

void execute(ActionContext& context, action::SetMapMetric& set) {
  change_map_colouring(context, set.pane, set.metric, &Layout::map_metric_of, &Layout::set_map_metric);
}

void execute(ActionContext& context, action::SetChartRaw& set) {
  change_pane_setting(context, set.pane, set.on, &Layout::chart_raw_of, &Layout::set_chart_raw);
}

void execute(ActionContext& context, action::SetChartAvg& set) {
  change_pane_setting(context, set.pane, set.on, &Layout::chart_avg_of, &Layout::set_chart_avg);
}

void execute(ActionContext& context, action::SetShowOverlay& set) {
  change_pane_setting(context, set.pane, set.on, &Layout::show_overlay_of, &Layout::set_show_overlay);
}

void execute(ActionContext& context, action::SetTimelineVisibility& set) {
  DocumentWindow& window = *context.window;
  // The visibility is kept only on the window's timeline; nothing is saved here.
  window.timeline.visibility = set.visibility;
  window.needs_repaint = true;
  // A hidden timeline keeps no selection, as Escape on it leaves none, and is no longer drawn
  // to see its scrub's release: the scrub ends here, resuming playback it paused.
  if (set.visibility == TimelineVisibility::Hidden) {
    present::clear_selection(window.timeline);
    end_timeline_gestures(context.app, window);
  }
}

}  // namespace tavio
