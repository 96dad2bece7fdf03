/*
 * Tests how a timeline state is reset when the model changes, and the helpers that lock the
 * visible view or keep it inside the data span. model_with_spans builds one shared model whose
 * default view (1200–4800) lies inside its data span (1000–5000), so the tests can tell which of
 * the two a function used. Each test fills a fresh TimelineState, calls one state function, and
 * checks which fields were replaced, cleared, ended or kept. Selection clamping is checked against
 * several data spans, including spans with a NaN end.
 */
#include "present/timeline/timeline_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace present {
namespace {

// The default view lies strictly inside the data span, so an assertion can tell whether a function
// took the view or the span.
TimelineModel model_with_spans() {
  TimelineModel model;
  model.data_span = {1000, 5000};
  model.default_view = {1200, 4800};
  return model;
}

// Every field starts from a non-default value. The checks then show what the reset replaces (the
// view and its lock), clears (the drag, the comment menu and the comment target), ends (the scrub)
// and keeps (the visibility and the selection).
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
  EXPECT_EQ(state.selection, (TimeSelection{1300, 1400}));
  EXPECT_EQ(state.selection_drag, SelectionDrag{});
  EXPECT_EQ(state.scrub.state, ScrubState::Ended);
  EXPECT_FALSE(state.comment_menu);
  EXPECT_FALSE(state.comment_target);
}

TEST(TimelineState, ResetKeepsTheSelectionInsideTheNewDataSpan) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::optional<TimeSelection> before;
    TimeSpan span;
    std::optional<TimeSelection> after;
  };
  // A selection is intersected with the new span, so {500, 1400} against {1000, 5000} becomes
  // {1000, 1400}. A selection that only touches the span, ending at 1000 or starting at 5000, has
  // no overlap and is dropped. A NaN span edge puts no bound on that side.
  const Case cases[] = {
      {"none stays none", std::nullopt, {1000, 5000}, std::nullopt},
      {"inside is kept", TimeSelection{1300, 1400}, {1000, 5000}, TimeSelection{1300, 1400}},
      {"across the start is cut", TimeSelection{500, 1400}, {1000, 5000}, TimeSelection{1000, 1400}},
      {"across the end is cut", TimeSelection{4900, 6000}, {1000, 5000}, TimeSelection{4900, 5000}},
      {"around the span is the span", TimeSelection{0, 9000}, {1000, 5000}, TimeSelection{1000, 5000}},
      {"before the span goes", TimeSelection{100, 900}, {1000, 5000}, std::nullopt},
      {"touching the start goes", TimeSelection{900, 1000}, {1000, 5000}, std::nullopt},
      {"after the span goes", TimeSelection{5000, 5100}, {1000, 5000}, std::nullopt},
      {"a start not a number keeps the own start", TimeSelection{500, 1400}, {nan, 5000}, TimeSelection{500, 1400}},
      {"an end not a number keeps the own end", TimeSelection{4900, 6000}, {1000, nan}, TimeSelection{4900, 6000}},
  };
  for (const Case& c : cases) {
    TimelineState state;
    state.selection = c.before;
    TimelineModel model = model_with_spans();
    model.data_span = c.span;
    // Only the data span differs between cases, so any change to the selection comes from that
    // span alone.
    reset_timeline_for_model(state, model);
    EXPECT_EQ(state.selection, c.after) << c.what;
  }
}

// The locked view {4950, 5050} runs 50 past the span end, so keep_view_in_span shifts it back to
// {4900, 5000}. The length stays 100 and the lock set by set_locked_view is left on.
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
