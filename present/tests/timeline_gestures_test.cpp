/*
 * Tests how the timeline turns pointer frames into seeks, range selections and clock changes, and
 * checks its keyboard, wheel, follow, range, length-text, pill and cursor helpers. The fixture
 * builds one TrackPointer per call and passes it to track_gestures with the shared state_,
 * geometry_, model_, clock_ and now_. A drag must begin with drag_start, which stores press_, so
 * that the drag_to and release frames after it report the same press position. Tests move now_
 * forward between frames to check the scrub timing, and they read state_ and clock_ after each
 * frame to see what the gesture changed.
 */
#include "present/timeline/timeline_gestures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace present {
namespace {

using std::chrono::milliseconds;

// Track area 104..400 over the view 1000..1296: one point is one second.
constexpr float kLeft = 104;
// The fixture's only snap target. It sits 100 s into the view, at x = 204.
constexpr double kRaceStart = 1100;

// At 1 pt per second, x_at(1105) = 104 + 105 = 209. The result is narrowed to float, which is why
// the checks below compare within kNear.
float x_at(double t) { return kLeft + static_cast<float>(t - 1000); }

// Pointer positions are 32-bit floats: times read from them are near, not exact.
constexpr double kNear = 1e-4;

::testing::AssertionResult selected(const std::optional<TimeSelection>& selection, double start, double end) {
  // Both ends must lie within kNear of the wanted times. A missing selection never matches.
  if (selection && std::fabs(selection->start - start) < kNear && std::fabs(selection->end - end) < kNear) {
    return ::testing::AssertionSuccess();
  }
  if (!selection) return ::testing::AssertionFailure() << "no selection";
  return ::testing::AssertionFailure() << "selection " << selection->start << ".." << selection->end;
}

::testing::AssertionResult seeks(const std::vector<double>& got, std::vector<double> want) {
  // A different number of seeks fails at once. Otherwise the loop stops at the first seek that is
  // off by kNear or more.
  bool same = got.size() == want.size();
  for (std::size_t i = 0; same && i < got.size(); ++i) same = std::fabs(got[i] - want[i]) < kNear;
  if (same) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure() << "seeks";
  for (double t : got) failure << " " << t;
  return failure;
}

// Each test gets a fresh fixture, so state, clock and press position never carry over from one
// test to the next.
class TimelineGestures : public ::testing::Test {
 protected:
  TimelineGestures() {
    // The data span reaches past the view on both sides, so in most tests the view edges, not the
    // data span, limit where a pointer time can land.
    model_.data_span = {900, 2000};
    model_.snap_targets = {kRaceStart};
    state_.view = {1000, 1296};
    // The clock is anchored at the fixture's now_. Tests that need playing media set paused to
    // false. The paused-scrub test leaves the clock as constructed and expects it to report
    // paused.
    clock_.base = 1200;
    clock_.anchor = now_;
  }

  GestureOutcome frame(TrackPointer pointer) {
    // Every fixture frame reports the pointer as hovering over the track.
    pointer.hovered = true;
    return track_gestures(state_, geometry_, model_, pointer, clock_, now_);
  }
  GestureOutcome click(float x, bool shift = false) {
    TrackPointer p;
    p.x = x;
    p.clicked = true;
    p.shift = shift;
    return frame(p);
  }
  // A drag pressed at `from` whose pointer is now at `to`.
  GestureOutcome drag_start(float from, float to, bool shift = false, bool alt = false) {
    // Only this first frame sets drag_started. drag_to and release frames reuse the stored press_.
    press_ = from;
    TrackPointer p;
    p.x = to;
    p.press_x = from;
    p.drag_started = p.dragging = true;
    p.shift = shift;
    p.alt = alt;
    return frame(p);
  }
  GestureOutcome drag_to(float to) {
    TrackPointer p;
    p.x = to;
    p.press_x = press_;
    p.dragging = true;
    return frame(p);
  }
  GestureOutcome release(float at) {
    TrackPointer p;
    p.x = at;
    p.press_x = press_;
    p.drag_released = true;
    return frame(p);
  }

  TimelineModel model_;
  // The track area spans 104..400, which is 296 pt for the 296 s view.
  TimelineGeometry geometry_ = timeline_geometry(0, 0, 400, 2, false);
  TimelineState state_;
  PlaybackClock clock_;
  // Tests move time forward by adding milliseconds to this instant.
  SteadyInstant now_{std::chrono::seconds(100)};
  float press_ = 0;
};

// The 5 pt and 7 pt cases fall on either side of the six-point snap distance. A click left of the
// track area lands on the view's start.
TEST_F(TimelineGestures, ClicksSeekAndSnapToRaceStartsWithinSixPoints) {
  const struct {
    float x;
    double seek;
  } cases[] = {
      {x_at(1105), kRaceStart},  // 5 pt away: the race start exactly
      {x_at(1095), kRaceStart},
      {x_at(1107), 1107},        // 7 pt away: where clicked
      {kLeft - 50, 1000},        // left of the track area: the view's start
  };
  for (const auto& c : cases) {
    const GestureOutcome out = click(c.x);
    EXPECT_TRUE(seeks(out.seeks, {c.seek})) << c.x;
  }
  // Seeks never go before time 0.
  state_.view = {-300, -4};
  model_.data_span = {-1000, 2000};
  EXPECT_TRUE(seeks(click(x_at(1050)).seeks, {0}));
}

TEST_F(TimelineGestures, ShiftClickSeeksAndShiftDragSelectsWithSnapping) {
  // A Shift press that moves less than 4 pt makes no range and seeks on release.
  drag_start(x_at(1200), x_at(1202), true);
  EXPECT_EQ(state_.selection_drag.mode, SelectionDragMode::NewRange);
  EXPECT_FALSE(state_.selection);
  EXPECT_TRUE(seeks(release(x_at(1202)).seeks, {1202}));
  EXPECT_EQ(state_.selection_drag.mode, SelectionDragMode::None);

  // Pressed near the race start: the range starts on it; its end snaps too.
  drag_start(x_at(1104), x_at(1150), true);
  EXPECT_TRUE(selected(state_.selection, kRaceStart, 1150));
  drag_to(x_at(1250));
  EXPECT_TRUE(selected(state_.selection, kRaceStart, 1250));
  // The snapped press stays the anchor, so 1050 becomes the start and 1100 the end.
  drag_to(x_at(1050));  // back past the press: the range turns round
  EXPECT_TRUE(selected(state_.selection, 1050, kRaceStart));
  // Releasing a range drag produces no seek and leaves the range as it was.
  EXPECT_TRUE(release(x_at(1050)).seeks.empty());
  EXPECT_TRUE(selected(state_.selection, 1050, kRaceStart));
}

TEST_F(TimelineGestures, NewRangesStayInsideTheDataSpan) {
  // Both pointer positions lie outside 1020..1250, so each range is cut to the data span's end on
  // that side.
  model_.data_span = {1020, 1250};
  drag_start(x_at(1200), x_at(1290), true);
  EXPECT_TRUE(selected(state_.selection, 1200, 1250));
  drag_to(x_at(1005));
  EXPECT_TRUE(selected(state_.selection, 1020, 1200));
}

TEST_F(TimelineGestures, AnEdgeDraggedPastTheOtherContinuesWithIt) {
  // The press at 1152 is 2 pt from the start edge and 48 pt from the end edge, so it grabs the
  // start edge.
  state_.selection = TimeSelection{1150, 1200};
  drag_start(x_at(1152), x_at(1160));  // within 8 pt of the start edge
  EXPECT_EQ(state_.selection_drag.mode, SelectionDragMode::MoveEdge);
  EXPECT_TRUE(selected(state_.selection, 1160, 1200));
  drag_to(x_at(1230));  // past the end: now the end edge follows the pointer
  EXPECT_TRUE(selected(state_.selection, 1200, 1230));
  // A flag of 1 goes with the end edge, as it does again when the end edge is grabbed directly
  // below.
  EXPECT_EQ(state_.selection_drag.flag, 1);
  // Putting the pointer on the fixed edge would leave an empty range, so the range from the
  // previous frame stays.
  drag_to(x_at(1200));  // onto the other edge: never empty
  EXPECT_TRUE(selected(state_.selection, 1200, 1230));
  drag_to(x_at(1210));
  EXPECT_TRUE(selected(state_.selection, 1200, 1210));
  release(x_at(1210));
  EXPECT_EQ(state_.selection_drag.mode, SelectionDragMode::None);

  // The end edge grabbed within 8 pt.
  drag_start(x_at(1217), x_at(1220));
  EXPECT_EQ(state_.selection_drag.flag, 1);
  EXPECT_TRUE(selected(state_.selection, 1200, 1220));
}

// The range keeps its 100 s length as it moves. The 10 pt drag gives 1160..1260. The drag to 1290
// asks for +110, but the end stops at 1280, so the start stops at 1180.
TEST_F(TimelineGestures, AltDragMovesTheRangeAndStopsAtTheDataSpanUnshrunk) {
  model_.data_span = {900, 1280};
  state_.selection = TimeSelection{1150, 1250};
  drag_start(x_at(1180), x_at(1190), false, true);
  EXPECT_EQ(state_.selection_drag.mode, SelectionDragMode::MoveRange);
  EXPECT_TRUE(selected(state_.selection, 1160, 1260));
  drag_to(x_at(1290));
  EXPECT_TRUE(selected(state_.selection, 1180, 1280));
  release(x_at(1290));
  EXPECT_TRUE(selected(state_.selection, 1180, 1280));
  // Without Alt, a press inside the range scrubs instead.
  const GestureOutcome out = drag_start(x_at(1220), x_at(1230));
  EXPECT_EQ(state_.selection_drag.mode, SelectionDragMode::None);
  EXPECT_TRUE(seeks(out.seeks, {1230}));
}

// An Alt drag shifts the range by the pointer's 2 pt movement and does not snap, although the
// press is within snapping distance.
TEST_F(TimelineGestures, AltDragPressedNearARaceStartDoesNotJump) {
  state_.selection = TimeSelection{1050, 1200};
  drag_start(x_at(1104), x_at(1106), false, true);  // the press is 4 pt from the race start
  EXPECT_TRUE(selected(state_.selection, 1052, 1202));
}

// While media plays, a scrub begins only once the pointer has moved far enough from the drag's
// start. 3 pt is not enough, 5.5 pt is, and that frame pauses the clock, reports the change and
// seeks.
TEST_F(TimelineGestures, ScrubWhilePlayingPausesSeeksTenTimesASecondAndResumes) {
  clock_.paused = false;
  GestureOutcome out = drag_start(x_at(1200), x_at(1202));
  EXPECT_TRUE(out.seeks.empty());
  EXPECT_FALSE(out.scrub_line);
  EXPECT_FALSE(clock_.paused);
  out = drag_to(x_at(1203));  // 3 pt from where the drag began: not yet
  EXPECT_TRUE(out.seeks.empty());
  EXPECT_FALSE(clock_.paused);
  out = drag_to(x_at(1205.5));
  EXPECT_TRUE(clock_.paused);
  EXPECT_TRUE(out.clock_changed);
  EXPECT_EQ(state_.scrub.state, ScrubState::Active);
  EXPECT_TRUE(seeks(out.seeks, {1205.5}));
  // 50 ms after the last seek no new seek is sent, but scrub_line still reports the pointer's
  // time.
  now_ += milliseconds(50);
  EXPECT_TRUE(drag_to(x_at(1210)).seeks.empty());  // 50 ms after the last seek
  EXPECT_NEAR(drag_to(x_at(1210)).scrub_line.value_or(0), 1210, kNear);
  // Another 50 ms makes 100 ms since the last seek, so the seek goes out.
  now_ += milliseconds(50);
  EXPECT_TRUE(seeks(drag_to(x_at(1220)).seeks, {1220}));
  now_ += milliseconds(30);
  // The release seeks to its own position even though only 30 ms have passed since the last seek.
  // It then resumes the clock, re-anchored at the release instant.
  out = release(x_at(1230));
  EXPECT_TRUE(seeks(out.seeks, {1230}));
  EXPECT_FALSE(clock_.paused);
  EXPECT_EQ(clock_.anchor, now_);
  EXPECT_EQ(state_.scrub.state, ScrubState::Ended);
}

// The pointer never passed the start threshold, so the release neither seeks nor touches the
// clock.
TEST_F(TimelineGestures, ScrubOfPlayingMediaReleasedBeforeItStartedDoesNothing) {
  clock_.paused = false;
  drag_start(x_at(1200), x_at(1202));
  const GestureOutcome out = release(x_at(1202));
  EXPECT_TRUE(out.seeks.empty());
  EXPECT_FALSE(clock_.paused);
}

// The clock starts paused, so a 1.5 pt move already seeks. Because the scrub never paused the
// clock, the release reports no clock change.
TEST_F(TimelineGestures, PausedScrubSeeksFromTheFirstDragFrameAndStaysPaused) {
  GestureOutcome out = drag_start(x_at(1200), x_at(1201.5));
  EXPECT_TRUE(seeks(out.seeks, {1201.5}));
  now_ += milliseconds(120);
  EXPECT_TRUE(seeks(drag_to(x_at(1240)).seeks, {1240}));
  out = release(x_at(1250));
  EXPECT_TRUE(seeks(out.seeks, {1250}));
  EXPECT_TRUE(clock_.paused);
  EXPECT_FALSE(out.clock_changed);
}

TEST_F(TimelineGestures, AScrubThatLosesItsReleaseResumesPlayback) {
  clock_.paused = false;
  drag_start(x_at(1200), x_at(1202));
  drag_to(x_at(1220));
  ASSERT_TRUE(clock_.paused);
  // The first call finds an active scrub that paused playback and resumes it. The second finds the
  // scrub already ended and returns false.
  EXPECT_TRUE(end_abandoned_scrub(state_, clock_, now_));
  EXPECT_FALSE(clock_.paused);
  EXPECT_EQ(state_.scrub.state, ScrubState::Ended);
  EXPECT_FALSE(end_abandoned_scrub(state_, clock_, now_));
}

TEST_F(TimelineGestures, TheClearButtonIsNoScrub) {
  state_.selection = TimeSelection{1100, 1200};
  TrackPointer p;
  p.x = x_at(1150);
  p.clicked = true;
  p.over_clear_button = true;
  // The click falls inside the selection, yet it is over the clear button, so no seek is produced.
  EXPECT_TRUE(frame(p).seeks.empty());
}

TEST(TimelineKeysAndWheel, EscapeClearsUnlessAPopupIsOpen) {
  TimelineState state;
  state.selection = TimeSelection{1, 2};
  state.selection_drag.mode = SelectionDragMode::MoveRange;
  // Of the three combinations tried, only (true, false) clears the selection and ends the range
  // drag.
  handle_escape(state, true, true);
  EXPECT_TRUE(state.selection);
  handle_escape(state, false, false);
  EXPECT_TRUE(state.selection);
  handle_escape(state, true, false);
  EXPECT_FALSE(state.selection);
  EXPECT_EQ(state.selection_drag.mode, SelectionDragMode::None);
}

// A wheel step of 50 scales the length by exp(-0.0015 * 50), about 0.928, so 296 s becomes about
// 274.6 s. The pointer is a quarter of the way across, and 1074 stays a quarter of the way across
// the new view.
TEST(TimelineKeysAndWheel, WheelZoomsAboutThePointerAndScrollingPans) {
  const TimelineGeometry g = timeline_geometry(0, 0, 400, 2, false);  // track area 104..400
  const TimeSpan data{0, 100000};
  TimelineState state;
  state.view = {1000, 1296};
  state.view_locked = true;
  TrackPointer p;
  p.x = kLeft + 74;  // a quarter of the way: 1074
  apply_zoom_and_pan(state, g, data, p);  // not hovered: nothing
  EXPECT_TRUE(state.view_locked);
  p.hovered = true;
  p.scroll_y = 50;  // one wheel step up narrows the view
  apply_zoom_and_pan(state, g, data, p);
  EXPECT_FALSE(state.view_locked);
  const double len = 296 * std::exp(-0.0015 * 50);
  EXPECT_NEAR(state.view.end - state.view.start, len, 1e-9);
  EXPECT_NEAR(state.view.start + 0.25 * len, 1074, 1e-9);

  state = {};
  state.view = {1000, 1296};
  // A scroll of 0.05 is ignored, so only the zoom factor acts: 296 / 2 = 148.
  p.scroll_y = 0.05f;  // inside the dead band
  p.zoom_factor = 2;   // pinch or Ctrl+wheel: half as long
  apply_zoom_and_pan(state, g, data, p);
  EXPECT_NEAR(state.view.end - state.view.start, 148, 1e-9);

  state.view = {1000, 1296};
  state.view_locked = true;
  p.zoom_factor = 1;
  // A horizontal scroll in points moves the view by the same share of its length. 29.6 of 296 pt
  // is a tenth, so the view moves 29.6 s.
  p.scroll_x = 29.6f;  // a tenth of the width: the view moves a tenth earlier
  apply_zoom_and_pan(state, g, data, p);
  EXPECT_NEAR(state.view.start, 1000 - 29.6, 1e-4);
  EXPECT_FALSE(state.view_locked);
}

TEST(TimelineKeysAndWheel, FollowOnlyWhileUnlockedAndPlaying) {
  TimelineState state;
  state.view = {1000, 1100};
  // The view keeps its 100 s length, and the playhead at 1200 ends up 10 s after the view's start.
  follow_playhead(state, {0, 5000}, true, 1200);
  EXPECT_EQ(state.view, (TimelineView{1190, 1290}));
  state.view_locked = true;
  // While the view is locked, the view does not move.
  follow_playhead(state, {0, 5000}, true, 1400);
  EXPECT_EQ(state.view, (TimelineView{1190, 1290}));
  state.view_locked = false;
  // With the third argument false, the view does not move either.
  follow_playhead(state, {0, 5000}, false, 1400);
  EXPECT_EQ(state.view, (TimelineView{1190, 1290}));
}

TEST(TimelineSelection, OrderedRange) {
  using R = std::optional<std::pair<double, double>>;
  const double nan = std::nan("");
  const struct {
    std::uint8_t edge;
    double time, start, end;
    R out;
  } cases[] = {
      {0, 5, 10, 20, R{{5, 20}}},  {0, 25, 10, 20, R{{20, 25}}}, {1, 15, 10, 20, R{{10, 15}}},
      {1, 5, 10, 20, R{{5, 10}}},  {0, 20, 10, 20, std::nullopt}, {1, nan, 10, 20, std::nullopt},
      {0, 5, 10, nan, std::nullopt}, {2, 5, 10, 20, R{{10, 20}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ordered_range(c.edge, c.time, c.start, c.end), c.out) << +c.edge << c.time;
}

TEST(TimelineSelection, LengthTexts) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{12.34, "12.3 s"}, {59.96, "1:00"}, {61, "1:01"},  {3725, "1:02:05"}, {0, "0 s"},
               {-3, "0 s"},       {std::nan(""), "0 s"}, {0.04, "0.0 s"}, {3599.4, "59:59"}, {36000, "10:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(selection_length_text(c.seconds), c.text) << c.seconds;
}

TEST(TimelineSelection, PillOnlyOnRangesWiderThan52Points) {
  const TimelineGeometry g = timeline_geometry(0, 10, 400, 2, false);
  // The range spans 52 pt, which is not more than 52, so there is no pill.
  EXPECT_FALSE(selection_pill(g, 200, 252, 20));
  const auto pill = selection_pill(g, 200, 253, 20);
  ASSERT_TRUE(pill);
  EXPECT_FLOAT_EQ(pill->width, 35);
  // The pill centres on the range: (200 + 253) / 2 = 226.5, minus half the 35 pt width, gives 209.
  EXPECT_FLOAT_EQ(pill->left, 226.5f - 17.5f);
  EXPECT_FLOAT_EQ(pill->button_left, pill->left + 23);
  // The button's top is 1 pt below the geometry's top of 10.
  EXPECT_FLOAT_EQ(pill->button_top, 11);
  // A wide text stays 1 pt inside the range's left edge.
  EXPECT_FLOAT_EQ(selection_pill(g, 200, 260, 80)->left, 201);
}

TEST(TimelineSelection, CursorsOverTheSelection) {
  const TimelineGeometry g = timeline_geometry(0, 0, 400, 2, false);
  TimelineState state;
  state.view = {1000, 1296};
  // With no selection, the cursor stays as it is.
  EXPECT_EQ(timeline_cursor(state, g, x_at(1100), false), TimelineCursor::Unchanged);
  state.selection = TimeSelection{1100, 1200};
  // The pointer is 7 pt from the start edge, which is close enough for the resize cursor.
  EXPECT_EQ(timeline_cursor(state, g, x_at(1107), false), TimelineCursor::ResizeHorizontal);
  EXPECT_EQ(timeline_cursor(state, g, x_at(1150), false), TimelineCursor::Unchanged);
  // Inside the range, only a true last argument shows the open hand. Outside the range it changes
  // nothing.
  EXPECT_EQ(timeline_cursor(state, g, x_at(1150), true), TimelineCursor::OpenHand);
  EXPECT_EQ(timeline_cursor(state, g, x_at(1250), true), TimelineCursor::Unchanged);
  state.selection_drag.mode = SelectionDragMode::MoveRange;
  // During a drag, the mode alone picks the cursor, wherever the pointer is.
  EXPECT_EQ(timeline_cursor(state, g, x_at(1250), false), TimelineCursor::GrabbingHand);
  state.selection_drag.mode = SelectionDragMode::MoveEdge;
  EXPECT_EQ(timeline_cursor(state, g, x_at(1250), false), TimelineCursor::ResizeHorizontal);
}

}  // namespace
}  // namespace present
