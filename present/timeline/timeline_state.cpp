/*
 * Keeps a window's TimelineState consistent with a TimelineModel. It resets the state to the
 * model's default view, locks a preset view and pushes the view back inside the data span.
 */
#include "present/timeline/timeline_state.h"

namespace present {

void reset_timeline_for_model(TimelineState& state, const TimelineModel& model) {
  const TimelineVisibility visibility = state.visibility;
  const std::optional<TimeSelection> selection = state.selection;
  // Clears the lock, any drag, scrub, pending press, menu and comment target; only the visibility
  // is put back.
  state = TimelineState{};
  state.visibility = visibility;
  state.view = {model.default_view.lo, model.default_view.hi};
  if (selection) {
    // A bound of the span that is not a number leaves the selection's own bound.
    const double start = model.data_span.lo > selection->start ? model.data_span.lo : selection->start;
    const double end = model.data_span.hi < selection->end ? model.data_span.hi : selection->end;
    // A selection clipped to nothing is dropped: span 0..100 with selection 150..200 gives start
    // 150 and end 100.
    if (start < end) state.selection = TimeSelection{start, end};
  }
}

void set_locked_view(TimelineState& state, TimelineView view) {
  state.view = view;
  state.view_locked = true;
}

void keep_view_in_span(TimelineState& state, const TimelineModel& model) {
  fit_view(state.view, model.data_span.lo, model.data_span.hi);
}

}  // namespace present
