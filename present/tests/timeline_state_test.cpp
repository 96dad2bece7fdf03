#include "present/timeline/timeline_state.h"

#include <gtest/gtest.h>

namespace present {
namespace {

TimelineModel model_with_spans() {
  TimelineModel model;
  model.data_span = {1000, 5000};
  model.default_view = {1200, 4800};
  return model;
}

TEST(TimelineState, ResetForAModelTakesTheDefaultViewAndKeepsTheVisibility) {
  TimelineState state;
  state.visibility = TimelineVisibility::Collapsed;
  state.view = {1, 2};
  state.view_locked = true;
  state.selection = TimeSelection{1300, 1400};
  state.selection_drag.mode = SelectionDragMode::MoveRange;
  state.scrub.state = ScrubState::Active;
  state.comment_menu = CommentMenuRequest{1500, 3, 4};
  state.comment_target = TimelineEvent{};
  reset_timeline_for_model(state, model_with_spans());
  EXPECT_EQ(state.view, (TimelineView{1200, 4800}));
  EXPECT_FALSE(state.view_locked);
  EXPECT_EQ(state.visibility, TimelineVisibility::Collapsed);
  EXPECT_FALSE(state.selection);
  EXPECT_EQ(state.selection_drag, SelectionDrag{});
  EXPECT_EQ(state.scrub.state, ScrubState::Ended);
  EXPECT_FALSE(state.comment_menu);
  EXPECT_FALSE(state.comment_target);
}

TEST(TimelineState, LockedViewsAndViewsKeptInTheSpan) {
  TimelineState state;
  set_locked_view(state, {2000, 2100});
  EXPECT_TRUE(state.view_locked);
  EXPECT_EQ(state.view, (TimelineView{2000, 2100}));
  state.view = {4950, 5050};
  keep_view_in_span(state, model_with_spans());
  EXPECT_EQ(state.view, (TimelineView{4900, 5000}));
  EXPECT_TRUE(state.view_locked);
}

}  // namespace
}  // namespace present
