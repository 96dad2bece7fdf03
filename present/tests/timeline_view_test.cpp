#include "present/timeline/timeline_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/clamp.h"

namespace present {
namespace {

constexpr double kMax = kUnknownEnd;

TEST(FitView, ShiftsShorterViewsInsideAndCutsLongerOnesToTheBounds) {
  struct Case {
    TimelineView in;
    double lo, hi;
    TimelineView out;
  };
  const Case cases[] = {
      {{10, 20}, 0, 100, {10, 20}},   // already inside
      {{-5, 5}, 0, 100, {0, 10}},     // left of lo
      {{95, 105}, 0, 100, {90, 100}}, // right of hi
      {{-50, 150}, 0, 100, {0, 100}}, // longer than the bounds
      {{30, 30}, 0, 100, {30, 30}},  // an empty view inside is left as it is
  };
  for (const Case& c : cases) {
    TimelineView v = c.in;
    fit_view(v, c.lo, c.hi);
    EXPECT_DOUBLE_EQ(v.start, c.out.start) << c.in.start;
    EXPECT_NEAR(v.end, c.out.end, 1e-12) << c.in.start;
  }
}

TEST(ZoomView, StopsAtOneSecondAndAtTheBounds) {
  TimelineView v{1000, 1060};
  zoom_view_about(v, 1030, 0.001, 0, 10000);
  EXPECT_DOUBLE_EQ(v.end - v.start, 1.0);
  EXPECT_DOUBLE_EQ(v.start, 1029.5);  // the anchor keeps its place (halfway)

  v = {1000, 1060};
  zoom_view_about(v, 1030, 1e6, 0, 10000);
  EXPECT_EQ(v, (TimelineView{0, 10000}));
}

TEST(ZoomView, AnchorsOutsideTheViewCountAsItsEdges) {
  TimelineView v{1000, 1100};
  zoom_view_about(v, 900, 0.5, 0, 10000);  // left of the view: f = 0
  EXPECT_EQ(v, (TimelineView{900, 950}));
  v = {1000, 1100};
  zoom_view_about(v, 1200, 0.5, 0, 10000);  // right of it: f = 1
  EXPECT_EQ(v, (TimelineView{1150, 1200}));
}

TEST(ZoomView, DataSpanUnderASecondStaysDefined) {
  TimelineView v{0, 0.5};
  zoom_view_about(v, 0.25, 0.5, 0, 0.5);
  EXPECT_GE(v.start, 0.0);
  EXPECT_LE(v.end, 0.5 + 1e-12);
  EXPECT_TRUE(std::isfinite(v.start) && std::isfinite(v.end));
}

TEST(PanView, KeepsLengthAndEndsAtTheBound) {
  TimelineView v{100, 200};
  pan_view(v, 1000, 0, 500);
  EXPECT_EQ(v, (TimelineView{400, 500}));
  pan_view(v, -1000, 0, 500);
  EXPECT_EQ(v, (TimelineView{0, 100}));
}

TEST(FollowPlayhead, MovesOnlyWhenPlayingUnheldAndOutside) {
  EXPECT_FALSE(follow_playhead_view(100, 200, false, true, 200, 0, 1000));  // exactly at the end
  EXPECT_FALSE(follow_playhead_view(100, 200, true, true, 300, 0, 1000));   // held
  EXPECT_FALSE(follow_playhead_view(100, 200, false, false, 300, 0, 1000)); // paused
  auto v = follow_playhead_view(100, 200, false, true, 200.001, 0, 1000);
  ASSERT_TRUE(v);
  EXPECT_NEAR(v->start, 190.001, 1e-9);
  EXPECT_NEAR(v->end, 290.001, 1e-9);
  // Near hi the view is shifted back inside.
  v = follow_playhead_view(800, 900, false, true, 990, 0, 1000);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (TimelineView{900, 1000}));
}

TEST(WidenView, IgnoresUnknownEndsAndPads) {
  TimelineView v{1000, 2000};
  widen_view_to_include(v, 1500, 1800, 0, 10000);  // inside: unchanged
  EXPECT_EQ(v, (TimelineView{1000, 2000}));
  widen_view_to_include(v, 500, kMax, 0, 10000);  // only the start counts
  EXPECT_EQ(v, (TimelineView{500 - 30, 2000 + 30}));
  v = {1000, 2000};
  widen_view_to_include(v, std::nan(""), std::numeric_limits<double>::infinity(), 0, 10000);
  EXPECT_EQ(v, (TimelineView{1000, 2000}));
  widen_view_to_include(v, 1000, 2010, 0, 2015);  // padded, then fitted
  EXPECT_DOUBLE_EQ(v.end, 2015);
  EXPECT_DOUBLE_EQ(v.start, 2015 - (1010 + 2 * 20.2));
}

TEST(TimeAxisTicks, PicksTheFirstStepThatFits) {
  // 30 minutes, at most 10 ticks: 300 s steps.
  auto t = time_axis_ticks(1000, 2800, 10);
  EXPECT_EQ(t.step, 300);
  EXPECT_EQ(t.ticks, (std::vector<double>{1200, 1500, 1800, 2100, 2400, 2700}));
  // Starting and ending on a multiple: both ends are ticks.
  t = time_axis_ticks(1200, 3000, 10);
  EXPECT_EQ(t.ticks.size(), 7u);
  EXPECT_EQ(t.ticks.front(), 1200);
  EXPECT_EQ(t.ticks.back(), 3000);
  // A 10-day view with a large budget stops at 513 ticks.
  t = time_axis_ticks(0, 864000, 10000);
  EXPECT_EQ(t.step, 120);
  EXPECT_EQ(t.ticks.size(), kMaxTimeAxisTicks);
  // Nothing fits: the last resort, 6 h.
  t = time_axis_ticks(0, 864000, 1);
  EXPECT_EQ(t.step, 21600);
  EXPECT_EQ(t.ticks.size(), 41u);
  // A zero budget counts as one tick; an empty view as one second.
  EXPECT_EQ(time_axis_ticks(60, 60, 0).ticks, (std::vector<double>{60}));
  EXPECT_TRUE(time_axis_ticks(0, std::numeric_limits<double>::infinity(), 5).ticks.empty());
}

TEST(TrackHeight, DividesAndClamps) {
  EXPECT_EQ(clamp_track_height(100, 0, 24, 8), 24);
  EXPECT_EQ(clamp_track_height(100, 10, 24, 8), 10);
  EXPECT_EQ(clamp_track_height(100, 2, 24, 8), 24);
  EXPECT_EQ(clamp_track_height(10, 5, 24, 8), 8);
  EXPECT_EQ(clamp_track_height(10, 5, 6, 8), 8);  // crossed bounds: the minimum wins
}

TEST(TimelineVisibility, CyclesFullCollapsedHidden) {
  EXPECT_EQ(cycled(TimelineVisibility::Full), TimelineVisibility::Collapsed);
  EXPECT_EQ(cycled(TimelineVisibility::Collapsed), TimelineVisibility::Hidden);
  EXPECT_EQ(cycled(TimelineVisibility::Hidden), TimelineVisibility::Full);
}

TEST(BandsTimeExtent, UsesStartsEndsAndStills) {
  EXPECT_FALSE(bands_time_extent({}));
  CoverageBand a;
  a.video = {{100, 200}, {50, kMax}};
  a.stills = {300};
  CoverageBand b;
  b.audio = {{400, 450}};
  b.unresolved = {{std::nan(""), 10}};
  auto e = bands_time_extent({a, b});
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, std::make_pair(50.0, 450.0));
  CoverageBand only_unknown;
  only_unknown.video = {{700, kMax}};
  EXPECT_EQ(*bands_time_extent({only_unknown}), std::make_pair(700.0, 700.0));
}

}  // namespace
}  // namespace present
