// Track windows around the playhead, the course in force and course views over map data.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "present/map/track_queries.h"

namespace present {
namespace {

// The braces fill TrackPoint's fields in declaration order, so the heading comes first here
// although it is the last, optional parameter.
TrackPoint pt(double time, double lat, double lon, std::optional<double> heading = std::nullopt) {
  return {heading, time, lat, lon};
}

MapBoat boat(std::vector<TrackPoint> points) {
  MapBoat b;
  b.key = "b";
  b.points = std::move(points);
  return b;
}

// Collects the times the returned pointers refer to, so whole tails compare in order.
std::vector<double> times_of(const std::vector<const TrackPoint*>& points) {
  std::vector<double> out;
  for (const TrackPoint* p : points) out.push_back(p->time);
  return out;
}

TEST(TrackQueries, PointsBetweenIsInclusive) {
  const MapBoat b = boat({pt(0, 1, 1), pt(10, 2, 2), pt(10, 3, 3), pt(20, 4, 4), pt(30, 5, 5)});
  // Both points at time 10 are included and first is the index of the earliest, 1.
  const TrackSlice at = track_points_between(b, 10, 10);
  EXPECT_EQ(at.first, 1u);
  ASSERT_EQ(at.points.size(), 2u);
  EXPECT_EQ(at.points[0].lat, 2);
  EXPECT_EQ(at.points[1].lat, 3);
  // From 5 to 20 takes the two points at 10 and the one at 20.
  EXPECT_EQ(track_points_between(b, 5, 20).points.size(), 3u);
  EXPECT_EQ(track_points_between(b, -100, 100).points.size(), 5u);
  const TrackSlice reversed = track_points_between(b, 20, 10);
  EXPECT_TRUE(reversed.points.empty());
  // Even when empty, first is the index of the first point at or after the start time: the point
  // at 20 is index 3.
  EXPECT_EQ(reversed.first, 3u);
  EXPECT_TRUE(track_points_between(boat({}), 0, 1).points.empty());
}

TEST(TrackQueries, PositionAt) {
  const MapBoat b = boat({pt(0, 10, 20, 350), pt(10, 12, 24, 10), pt(20, 14, 28), pt(30, 16, 30, 90), pt(30, 17, 31)});
  EXPECT_EQ(track_position_at(b, 0), b.points[0]);
  // Halfway between the points at 0 and 10: lat 10 to 12 gives 11 and lon 20 to 24 gives 22.
  const auto mid = track_position_at(b, 5);
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->time, 5);
  EXPECT_EQ(mid->lat, 11);
  EXPECT_EQ(mid->lon, 22);
  // Heading goes from 350 to 10 across north, so halfway is 0, not 180.
  EXPECT_NEAR(*mid->heading, 0, 1e-12);
  // A quarter of the way from 350 to 10 is 355.
  EXPECT_NEAR(*track_position_at(b, 2.5)->heading, 355, 1e-12);
  EXPECT_EQ(track_position_at(b, 15)->heading, 10);  // only the earlier point has one
  EXPECT_EQ(track_position_at(b, 25)->heading, 90);  // the earlier has none: the later's
  EXPECT_EQ(track_position_at(b, 30), b.points[4]);  // the last point as stored
  // Times before the first point, after the last, NaN or on an empty track give no position.
  EXPECT_FALSE(track_position_at(b, -0.001));
  EXPECT_FALSE(track_position_at(b, 30.001));
  EXPECT_FALSE(track_position_at(b, NAN));
  EXPECT_FALSE(track_position_at(boat({}), 0));
  const MapBoat unheaded = boat({pt(0, 0, 1), pt(10, 0, 2)});
  // Neither point has a heading, so the interpolated position has none either.
  EXPECT_FALSE(track_position_at(unheaded, 5)->heading);
}

TEST(TrackQueries, PositionAtADuplicatedTime) {
  // At a time held by two points the later of them starts the span, with nothing added.
  const MapBoat b = boat({pt(0, 1, 1), pt(10, 2, 2, 45), pt(10, 3, 3, 50), pt(20, 4, 4, 55)});
  const auto at = track_position_at(b, 10);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->lat, 3);
  EXPECT_EQ(at->heading, 50);
}

TEST(TrackQueries, TailBetweenStoredPoints) {
  const MapBoat b = boat({pt(0, 0, 0), pt(10, 1, 1), pt(20, 2, 2), pt(30, 3, 3), pt(40, 4, 4)});
  // The lead at 13 lies between the points at 10 and 20: lat 1 + 0.3 = 1.3; the current point at
  // 25 has lat 2.5.
  const TrackWindow w = track_window_at(b, 25, 12, 8);  // [13, 33]
  ASSERT_TRUE(w.current && w.lead && w.trail);
  EXPECT_EQ(w.current->lat, 2.5);
  EXPECT_EQ(w.lead->time, 13);
  EXPECT_NEAR(w.lead->lat, 1.3, 1e-12);
  EXPECT_EQ(w.trail->time, 33);
  // The back tail runs from the lead through the stored points to the current point, the ahead
  // tail from the current point to the trail, and the whole tail holds the current point only
  // once.
  EXPECT_EQ(times_of(tail_back_points(w)), (std::vector<double>{13, 20, 25}));
  EXPECT_EQ(times_of(tail_ahead_points(w)), (std::vector<double>{25, 30, 33}));
  EXPECT_EQ(times_of(tail_points(w)), (std::vector<double>{13, 20, 25, 30, 33}));
  // Window ends on stored points: no interpolated ends.
  const TrackWindow exact_ends = track_window_at(b, 15, 5, 5);
  EXPECT_FALSE(exact_ends.lead);
  EXPECT_FALSE(exact_ends.trail);
  EXPECT_EQ(times_of(tail_points(exact_ends)), (std::vector<double>{10, 15, 20}));
}

TEST(TrackQueries, TailAtAStoredPoint) {
  const MapBoat b = boat({pt(0, 0, 0), pt(10, 1, 1), pt(10, 1.5, 1.5), pt(20, 2, 2), pt(30, 3, 3)});
  const TrackWindow w = track_window_at(b, 10, 4, 5);  // [6, 15]: only the points at 10
  ASSERT_TRUE(w.current);
  EXPECT_EQ(*w.current, b.points[1]);  // the first of them
  EXPECT_TRUE(w.before.empty());
  EXPECT_TRUE(w.after.empty());  // the second point at 10 belongs to neither side
  ASSERT_TRUE(w.lead && w.trail);
  EXPECT_EQ(w.lead->time, 6);
  EXPECT_EQ(w.trail->time, 15);
  // No tail ahead at all: the trail is the point itself only when after is zero.
  const TrackWindow still = track_window_at(b, 10, 4, 0);
  EXPECT_FALSE(still.trail);
}

TEST(TrackQueries, TailBeforeEveryPointOfTheWindow) {
  const MapBoat b = boat({pt(0, 0, 0), pt(100, 1, 1), pt(110, 2, 2), pt(120, 3, 3)});
  const TrackWindow w = track_window_at(b, 95, 10, 30);  // [85, 125]
  EXPECT_FALSE(w.lead);  // although the track has a point before 85
  ASSERT_TRUE(w.current);
  // 95 lies between the points at 0 and 100, so lat is 0.95.
  EXPECT_EQ(w.current->lat, 0.95);
  // The points at 100, 110 and 120 all fall inside the window's end at 125.
  EXPECT_EQ(w.after.size(), 3u);
  EXPECT_FALSE(w.trail);  // 125 lies past the track
  EXPECT_EQ(times_of(tail_points(w)), (std::vector<double>{95, 100, 110, 120}));
}

TEST(TrackQueries, TailWithAnEmptyWindow) {
  const MapBoat b = boat({pt(0, 0, 0), pt(100, 1, 1)});
  // The window [40, 60] holds no stored point, so the tail is just the current point.
  const TrackWindow w = track_window_at(b, 50, 10, 10);
  EXPECT_FALSE(w.lead);
  EXPECT_FALSE(w.trail);
  ASSERT_TRUE(w.current);
  EXPECT_EQ(w.current->lat, 0.5);
  EXPECT_EQ(times_of(tail_points(w)), (std::vector<double>{50}));
  // 500 lies past the track, so there is no current point and the tail is empty.
  EXPECT_TRUE(tail_points(track_window_at(b, 500, 10, 10)).empty());
}

// Only window_start and end are set; the test comments call window_start + 300 the gun.
MapCourse course(double gun, double end, std::string name = "Race") {
  MapCourse c;
  c.name = std::move(name);
  c.window_start = gun - 300;
  c.end = end;
  return c;
}

TEST(TrackQueries, RaceAtAndNearestRace) {
  MapData data;
  // The windows run A 700 to 2000, B 2700 to 4000, C 2850 to 5000 and D 5700 to 6000.
  data.courses = {course(1000, 2000, "A"), course(3000, 4000, "B"), course(3150, 5000, "C"), course(6000, 6000, "D")};
  auto name_at = [&](double t) { return race_at(data, t) ? race_at(data, t)->name : std::string("-"); };
  auto nearest = [&](double t) { return nearest_race(data, t) ? nearest_race(data, t)->name : std::string("-"); };
  EXPECT_EQ(name_at(1000), "A");
  EXPECT_EQ(name_at(2000), "A");
  EXPECT_EQ(name_at(2900), "B");  // 100 s before B's gun, 250 s before C's
  EXPECT_EQ(name_at(3100), "B");  // racing in B wins over C's pre-start
  EXPECT_EQ(name_at(4500), "C");
  EXPECT_EQ(name_at(6000), "D");
  // 5800 falls in D's window before its gun.
  EXPECT_EQ(name_at(5800), "D");
  // 2500 lies after A's end and before B's window opens.
  EXPECT_EQ(name_at(2500), "-");
  EXPECT_EQ(name_at(9000), "-");
  EXPECT_EQ(nearest(9000), "D");
  EXPECT_EQ(nearest(2500), "B");  // gun 500 s away; A's gun is 1500 s away
  EXPECT_EQ(nearest(0), "A");
  MapData tie;
  tie.courses = {course(1000, 1000, "first"), course(3000, 3000, "second")};
  // Both guns are 1000 s from 2000, and the earlier course is chosen.
  EXPECT_EQ(nearest_race(tie, 2000)->name, "first");
  // With no courses there is no nearest race.
  EXPECT_FALSE(nearest_race(MapData{}, 0));
}

MapCourse leg_course() {
  MapCourse c = course(1000, 2000);
  c.zone_radius = 111.132;  // 0.001° of latitude
  // One start line, four marks, and two legs: a directed leg from (0, 0) to (0, 1) with one mark,
  // and an undirected leg at (1, 1).
  c.lines = {{{43.0, 5.0}, {43.0, 5.01}, CourseLineKind::Start}};
  c.marks = {{{43.0, 5.0}, CourseMarkKind::StartFirst}, {{43.0, 5.01}, CourseMarkKind::StartSecond},
             {{43.1, 5.2}, CourseMarkKind::Mark},       {{43.2, 4.9}, CourseMarkKind::Offset}};
  CourseLeg west_east;
  west_east.has_direction = true;
  west_east.from = {0, 0};
  west_east.to = {0, 1};
  west_east.marks = {{{0, 1}, CourseMarkKind::Mark}};
  CourseLeg undirected;
  undirected.from = {1, 1};
  undirected.to = {1, 1};
  c.legs = {west_east, undirected};
  return c;
}

TEST(TrackQueries, CourseViewsAndBearings) {
  MapCourse c = leg_course();
  const CourseView whole = race_course_view(c, std::nullopt);
  EXPECT_FALSE(whole.direction);
  EXPECT_EQ(whole.lines.size(), 1u);
  EXPECT_EQ(whole.marks.size(), 4u);
  // Selection 1 picks the first leg: its direction and only its own mark, with no lines.
  const CourseView leg = race_course_view(c, 1);
  ASSERT_TRUE(leg.direction);
  EXPECT_TRUE(leg.direction->has_direction);
  EXPECT_EQ(leg.direction->to, (LatLon{0, 1}));
  EXPECT_TRUE(leg.lines.empty());
  EXPECT_EQ(leg.marks.size(), 1u);
  // No selection, 0 and 3, which is past the two legs, all show the whole course.
  for (const LegSelection whole_course : {LegSelection{}, LegSelection{0}, LegSelection{3}}) {
    EXPECT_FALSE(race_course_view(c, whole_course).direction);
  }

  EXPECT_FALSE(race_map_bearing(c, 0));  // no first-leg bearing
  // The first leg runs from (0, 0) to (0, 1), due east, so 90.
  EXPECT_NEAR(*race_map_bearing(c, 1), 90, 1e-9);
  c.first_leg_bearing = 250;
  // 250 is 160° from 90 but 20° from 270, and the bearing comes out as 270.
  EXPECT_NEAR(*race_map_bearing(c, 1), 270, 1e-9);
  c.first_leg_bearing = 10;
  EXPECT_NEAR(*race_map_bearing(c, 1), 90, 1e-9);  // 80° off: kept
  for (const LegSelection other : {LegSelection{}, LegSelection{0}, LegSelection{2}, LegSelection{3}}) {
    // Any other selection, the undirected leg included, returns first_leg_bearing as it stands.
    EXPECT_EQ(race_map_bearing(c, other), 10);
  }
}

TEST(TrackQueries, CourseExtent) {
  const MapCourse c = leg_course();
  // The extent reads min lat, max lat, min lon, max lon.
  const auto whole = course_extent(c, std::nullopt);
  EXPECT_DOUBLE_EQ(whole[0], 43.0);
  EXPECT_DOUBLE_EQ(whole[1], 43.2);
  EXPECT_DOUBLE_EQ(whole[2], 4.9);
  // Only the mark of kind Mark at (43.1, 5.2) adds a zone here: its 0.001° is widened by 1 /
  // cos(43.1°) in longitude and sets the east edge, while the start and offset marks set the other
  // edges unpadded.
  EXPECT_NEAR(whole[3], 5.2 + 0.001 / std::cos(43.1 * 0.017453292519943295), 1e-12);
  const auto leg = course_extent(c, 1);  // one mark on the equator with its zone
  EXPECT_NEAR(leg[0], -0.001, 1e-15);
  EXPECT_NEAR(leg[1], 0.001, 1e-15);
  EXPECT_NEAR(leg[2], 1 - 0.001, 1e-15);
  EXPECT_NEAR(leg[3], 1 + 0.001, 1e-15);
  const double inf = std::numeric_limits<double>::infinity();
  // A course with no marks gives inverted infinite bounds, min +inf and max -inf.
  EXPECT_EQ(course_extent(course(0, 0), std::nullopt), (std::array<double, 4>{inf, -inf, inf, -inf}));
  MapCourse nan_mark = course(0, 0);
  nan_mark.marks = {{{NAN, 5}, CourseMarkKind::Offset}, {{43, 5}, CourseMarkKind::Offset}};
  // The mark with a NaN latitude is skipped entirely, its longitude included.
  EXPECT_EQ(course_extent(nan_mark, std::nullopt), (std::array<double, 4>{43, 43, 5, 5}));
}

TEST(TrackQueries, CourseCounts) {
  MapData data;
  data.courses = {leg_course(), leg_course(), course(0, 0)};
  // One line and four marks per leg course; the marks held by legs are not added to the count.
  EXPECT_EQ(count_course_lines(data), 2u);
  EXPECT_EQ(count_course_marks(data), 8u);
  EXPECT_EQ(count_course_lines(MapData{}), 0u);
}

}  // namespace
}  // namespace present
