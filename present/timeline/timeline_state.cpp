#include "present/timeline/timeline_state.h"

namespace present {

void reset_timeline_for_model(TimelineState& state, const TimelineModel& model) {
  const TimelineVisibility visibility = state.visibility;
  state = TimelineState{};
  state.visibility = visibility;
  state.view = {model.default_view.lo, model.default_view.hi};
}

void set_locked_view(TimelineState& state, TimelineView view) {
  state.view = view;
  state.view_locked = true;
}

void keep_view_in_span(TimelineState& state, const TimelineModel& model) {
  fit_view(state.view, model.data_span.lo, model.data_span.hi);
}

}  // namespace present
