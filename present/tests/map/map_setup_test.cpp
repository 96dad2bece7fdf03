// A map pane's set-up: circular means, the bearing in force, colouring choices, the current
// leg and the tactical span.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/map/map_setup.h"
#include "present/map/race_phase.h"
#include "present/tests/map/map_fixture.h"

namespace present {
namespace {

using namespace testing_support;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CircularMean, Cases) {
  // 350 and 10 average across north to exactly 360, not 0.
  const std::vector<double> wrap{350, 10};
  EXPECT_EQ(circular_mean_deg(wrap), 360.0);
  const std::vector<double> near{10, 30};
  EXPECT_NEAR(*circular_mean_deg(near), 20.0, 1e-9);
  const std::vector<double> opposite{90, 270};
  // Opposite angles cancel and leave no mean; empty input and all-NaN input give none either.
  EXPECT_FALSE(circular_mean_deg(opposite));
  EXPECT_FALSE(circular_mean_deg(std::vector<double>{}));
  const std::vector<double> nans{kNaN, kNaN};
  EXPECT_FALSE(circular_mean_deg(nans));
  const std::vector<double> mixed{kNaN, 100, std::numeric_limits<double>::infinity()};
  // NaN and infinity are skipped, leaving 100 alone.
  EXPECT_NEAR(*circular_mean_deg(mixed), 100.0, 1e-9);
}

TEST(FormatTrimmedNumber, Cases) {
  EXPECT_EQ(format_trimmed_number(1.5), "1.5");
  EXPECT_EQ(format_trimmed_number(2.0), "2");
  // A third decimal such as 0.001 or 0.004 is dropped, and -0.004 keeps its sign as "-0".
  EXPECT_EQ(format_trimmed_number(0.001), "0");
  EXPECT_EQ(format_trimmed_number(-0.004), "-0");
  EXPECT_EQ(format_trimmed_number(64), "64");
  EXPECT_EQ(format_trimmed_number(2.25), "2.25");
}

// TWD swings between 180 and 240 once a minute: the mean over 60 s and 120 s differ from the
// mean over the last 15 s.
double swinging_twd(double t) { return t < 1000 ? 180 : 240; }

struct SetupFixture : ::testing::Test {
  PresentationModel model;
  std::vector<std::string> selection{"a"};

  // Tracks join model.map.boats one by one while model.analysis is rebuilt from this call's list
  // alone, so each test builds once.
  void build(std::vector<MapBoatFixture> fixtures, std::vector<MapCourse> courses = {}) {
    std::vector<TestBoat> boats;
    for (const auto& s : fixtures) add_map_boat(model, boats, s);
    model.analysis = model_of(boats);
    model.map.courses = std::move(courses);
  }
};

TEST_F(SetupFixture, AverageTwdReadsAtLeastSixtySecondsOfTail) {
  build({{.key = "a", .start = 0, .seconds = 2000, .twd_of = swinging_twd}});
  PaneState pane;
  pane.map_tail = {15, 15};
  // 60 s back from t = 1030: 30 s at 180 and 30 s at 240 → 210.
  BearingChoices c = map_bearing_choices_at(model, pane, selection, 1030);
  EXPECT_TRUE(c.has_twd);
  EXPECT_NEAR(*c.average_twd, 210, 0.5);
  EXPECT_TRUE(c.available);
  EXPECT_NEAR(c.bearing_in_force, 210, 0.5);
  // 120 s back: 90 s at 180, 30 at 240.
  pane.map_tail = {120, 15};
  // Unit vectors weighted 0.75 at 180° and 0.25 at 240° sum to (-0.875, -0.217), a mean of about
  // 193.9°.
  c = map_bearing_choices_at(model, pane, selection, 1030);
  EXPECT_GT(*c.average_twd, 190);
  EXPECT_LT(*c.average_twd, 200);
}

TEST_F(SetupFixture, LongTailsReadTheRunningSumsAndAgreeWithTheSamples) {
  build({{.key = "a", .start = 0, .seconds = 4000, .twd_of = swinging_twd}});
  const auto direct = [&](double t0, double t1) {
    return circular_mean_deg(collect_channel_values(model.analysis, "a", Metric::for_channel("TWD"), t0, t1));
  };
  // The running-sum mean over 3000 s matches a direct circular mean of every sample to 1e-9, and a
  // 10 s span to 1e-12.
  EXPECT_NEAR(*mean_twd_between(model.analysis, "a", 0, 3000), *direct(0, 3000), 1e-9);
  EXPECT_NEAR(*mean_twd_between(model.analysis, "a", 10, 20), *direct(10, 20), 1e-12);
  EXPECT_FALSE(mean_twd_between(model.analysis, "nobody", 0, 3000));
}

TEST_F(SetupFixture, TwdAtGunUsesTheNearestRaceHoursAway) {
  build({{.key = "a", .start = 0, .seconds = 2000, .twd = 222}}, {race_course(500, 1500)});
  PaneState pane;
  pane.map_bearing = MapBearing::TwdAtGunUp;
  // Read at t = 1999, after the race window 500 to 1500 has closed; the constant TWD of 222 comes
  // back as the bearing in force.
  const BearingChoices c = map_bearing_choices_at(model, pane, selection, 1999);
  ASSERT_TRUE(c.twd_at_gun);
  EXPECT_NEAR(*c.twd_at_gun, 222, 1e-9);
  EXPECT_TRUE(c.available);
  EXPECT_NEAR(c.bearing_in_force, 222, 1e-9);
  // start_line_up is the course's start_line_normal, 10, as race_course sets it.
  EXPECT_EQ(c.start_line_up, 10.0);
}

TEST_F(SetupFixture, CourseBearingsWithoutRacesAreNorthUpAndUnavailable) {
  build({{.key = "a"}});
  PaneState pane;
  // Without courses both course bearings fall back to 0 and are marked unavailable, while north up
  // stays available.
  for (const MapBearing b : {MapBearing::CourseUp, MapBearing::StartLineUp}) {
    pane.map_bearing = b;
    const BearingChoices c = map_bearing_choices_at(model, pane, selection, 100);
    EXPECT_FALSE(c.available);
    EXPECT_EQ(c.bearing_in_force, 0);
    EXPECT_FALSE(c.course_up);
    EXPECT_FALSE(c.start_line_up);
  }
  pane.map_bearing = MapBearing::NorthUp;
  const BearingChoices north = map_bearing_choices_at(model, pane, selection, 100);
  EXPECT_TRUE(north.available);
  EXPECT_EQ(north.bearing_in_force, 0);
}

TEST_F(SetupFixture, NoTwdChannelShowsNorthUpForTheDefaultBearing) {
  build({{.key = "a", .with_wind = false}});
  // A default pane asks for average TWD up; with no TWD channel nothing is found and the bearing
  // falls back to north, 0.
  const BearingChoices c = map_bearing_choices_at(model, PaneState{}, selection, 100);
  EXPECT_EQ(c.chosen, MapBearing::AvgTwdUp);
  EXPECT_FALSE(c.has_twd);
  EXPECT_FALSE(c.average_twd);
  EXPECT_FALSE(c.twd_at_gun);
  EXPECT_FALSE(c.available);
  EXPECT_EQ(c.bearing_in_force, 0);
}

TEST_F(SetupFixture, ColouringChoicesReadTheAnalysedBoatsOfferedChannels) {
  // Boat a carries wind and VMGPercOfTarget, boat b neither.
  build({{.key = "a", .with_performance = true}, {.key = "b", .with_wind = false}});
  model.timeline.legs = {{0, 600, LegKind::Upwind}};
  PaneState pane;
  pane.map_mode = MapMode::Tactical;
  pane.map_range = MapRange::Leg;
  MapColouringChoices c = map_colouring_choices_at(model, pane, selection, 100);
  EXPECT_FALSE(c.reason(MapMode::Tails));
  EXPECT_FALSE(c.reason(MapMode::Tactical));
  EXPECT_FALSE(c.reason(MapMode::Perf));
  EXPECT_TRUE(c.metric_available[0]);
  EXPECT_FALSE(c.metric_available[6]);
  // A leg covers t = 100, so the Leg range gets its label.
  EXPECT_EQ(c.span_label, "Leg");
  // Range Tail: no span and no label.
  pane.map_range = MapRange::Tail;
  EXPECT_FALSE(map_colouring_choices_at(model, pane, selection, 100).span_label);
  // A boat without wind cannot be coloured tactically.
  const std::vector<std::string> other{"b"};
  pane.map_range = MapRange::Leg;
  c = map_colouring_choices_at(model, pane, other, 100);
  // Boat b has no wind, so tactical colouring has a reason against it and no span label.
  EXPECT_TRUE(c.reason(MapMode::Tactical));
  EXPECT_FALSE(c.span_label);
  // No selection: every mode but plain tails has its reason.
  c = map_colouring_choices_at(model, pane, {}, 100);
  EXPECT_TRUE(c.reason(MapMode::Tactical) && c.reason(MapMode::Perf) && c.reason(MapMode::Wind));
}

TEST_F(SetupFixture, TacticalSpanIsThePreStartThenTheLongestLeg) {
  build({{.key = "a", .start = 0, .seconds = 3000}}, {race_course(1000, 2500)});
  const double gun = 1300;
  model.timeline.legs = {{1200, 1800, LegKind::Upwind}, {1350, 1700, LegKind::Downwind}};
  // gun - 90 lies in the pre-start, which runs from 180 s before the gun to 60 s after it.
  const auto pre = tactical_span_at(model, gun - 90);
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->type, TacticalSpan::Type::PreStart);
  EXPECT_EQ(pre->start, gun - 180);
  EXPECT_EQ(pre->end, gun + 60);
  EXPECT_EQ(tactical_span_label(pre), "Pre-start");
  // At 1400 both legs cover t; the upwind one lasts 600 s against 350, so it wins, and its start
  // is moved up to the gun.
  const auto leg = tactical_span_at(model, 1400);
  ASSERT_TRUE(leg);
  EXPECT_EQ(leg->kind, LegKind::Upwind);  // the longer of the two, clipped to the gun
  EXPECT_EQ(leg->start, gun);
  EXPECT_EQ(leg->end, 1800);
  EXPECT_EQ(legend_leg_kind(leg), 0);
  // Legend codes: 0 for this upwind leg, 255 for the pre-start.
  EXPECT_EQ(legend_leg_kind(pre), 255);
}

TEST_F(SetupFixture, RacePhaseReadsTheLegChannelOnlyForTheRaceInForce) {
  build({{.key = "a", .start = 0, .seconds = 3000}}, {race_course(1000, 2500)});
  std::vector<TestBoat> boats;
  // The extra boat goes into a scratch model so model.map.boats keeps one track; only the analysis
  // is replaced, with the Leg channel added.
  PresentationModel scratch;
  add_map_boat(scratch, boats, {.key = "a", .start = 0, .seconds = 3000});
  boats[0].stored.push_back({"Leg", std::vector<double>(boats[0].times.size(), 3.0)});
  model.analysis = model_of(boats);
  // No calculation-library race: the Leg channel is not read; leg 1 near the gun only.
  EXPECT_EQ(race_phase_at(model, selection, 1300 + 30), 1u);
  // The Leg channel reads 3 throughout, yet the phase is 1 at gun + 30 and none at gun + 600 or at
  // t = 100.
  EXPECT_FALSE(race_phase_at(model, selection, 1300 + 600));
  EXPECT_FALSE(race_phase_at(model, selection, 100));
  EXPECT_EQ(race_phase_at(model, {}, 1000), 1u);
}

}  // namespace
}  // namespace present
