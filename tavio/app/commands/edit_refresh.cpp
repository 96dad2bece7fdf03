#include "tavio/app/commands/edit_refresh.h"

#include <algorithm>
#include <cmath>

#include "present/timeline/timeline_state.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/core/window_bookkeeping.h"

namespace tavio {

void refresh_after_edit(App& app) {
  if (app.document) {
    for (auto& [id, window] : app.windows) present::keep_view_in_span(window.timeline, app.document->model.timeline);
  }
  update_window_titles(app);
  refresh_undo_redo_labels(app);
  // Media windows join the repaint once they exist.
  request_repaint_all(app);
}

void refresh_timeline_comments(App& app, double t) {
  if (!app.document || !app.document->model.analysis.document) return;
  present::TimelineModel& timeline = app.document->model.timeline;
  const present::TimeSpan old = timeline.data_span;
  timeline.reload_comments(app.document->model.analysis.document->document);
  // A playhead the old span held stays inside the new one (deleting the comment at an edge
  // shrinks the span); one outside it does not pull the span out. A bound that is not a
  // number keeps its value.
  if (std::isfinite(t) && old.lo <= t && t <= old.hi) {
    timeline.data_span.lo = std::min(timeline.data_span.lo, t);
    timeline.data_span.hi = std::max(timeline.data_span.hi, t);
  }
}

}  // namespace tavio
