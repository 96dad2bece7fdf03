/*
 * Checks the timeline helpers: merging maneuvers that follow each other closely, finding the
 * earliest finite event time, splitting a course into legs at its marks, and gathering four wind
 * columns row by row. The helpers maneuver and element build the smallest event or course element
 * each case needs.
 */
#include "present/timeline/sequences.h"

#include <gtest/gtest.h>

#include <cmath>

namespace present {
namespace {

using datasource::Coordinate;
using datasource::CourseElement;

TimelineEvent maneuver(double t, TimelineEventKind kind) {
  TimelineEvent e;
  e.time = t;
  e.kind = kind;
  return e;
}

std::vector<double> times(const std::vector<TimelineEvent>& list) {
  std::vector<double> out;
  for (const auto& e : list) out.push_back(e.time);
  return out;
}

// Only a same-kind neighbour merges. In the third list 0.4 is dropped next to 0, and 0.8 is then
// measured from 0, the last kept, so it survives.
TEST(MergeCloseManeuvers, ComparesWithTheLastKept) {
  std::vector<TimelineEvent> m{maneuver(0, TimelineEventKind::Tack), maneuver(0.3, TimelineEventKind::Tack)};
  merge_close_maneuvers(m);
  EXPECT_EQ(times(m), (std::vector<double>{0}));
  m = {maneuver(0, TimelineEventKind::Tack), maneuver(0.3, TimelineEventKind::Gybe)};
  merge_close_maneuvers(m);
  EXPECT_EQ(times(m), (std::vector<double>{0, 0.3}));
  m = {maneuver(0, TimelineEventKind::Tack), maneuver(0.4, TimelineEventKind::Tack),
       maneuver(0.8, TimelineEventKind::Tack)};
  merge_close_maneuvers(m);
  EXPECT_EQ(times(m), (std::vector<double>{0, 0.8}));
}

// NaN and -infinity are skipped, so the comment at 300 comes before both the race's times and
// 1000. The first argument still wins when it is earlier, as 100 does.
TEST(EarliestEventTime, SkipsNonFiniteValues) {
  std::vector<TimelineRace> races{{"R", {}, 500, 600}};
  std::vector<TimelineEvent> comments{maneuver(std::nan(""), TimelineEventKind::Comment),
                                      maneuver(-INFINITY, TimelineEventKind::Comment),
                                      maneuver(300, TimelineEventKind::Comment)};
  EXPECT_EQ(earliest_event_time(1000, races, {}, {}, comments), 300);
  EXPECT_EQ(earliest_event_time(100, races, {}, {}, comments), 100);
}

CourseElement element(const char* type, std::optional<Coordinate> at) {
  CourseElement e;
  e.type = type;
  e.coord1 = at;
  return e;
}

// The Offset at index 1 starts no leg, so the first leg runs from the start line to the mark at
// index 2 and takes its end there.
TEST(CourseLegs, OffsetMarksLieInsideLegs) {
  std::vector<CourseElement> course{element("StartLine", Coordinate{50, 1}), element("Offset", Coordinate{50.1, 1}),
                                    element("Mark", Coordinate{50.2, 1}), element("FinishLine", Coordinate{50, 1.1})};
  EXPECT_EQ(course_leg_breaks(course), (std::vector<std::size_t>{0, 2, 3}));
  auto legs = course_leg_spans(course);
  ASSERT_EQ(legs.size(), 2u);
  EXPECT_EQ(legs[0].first, 0u);
  EXPECT_EQ(legs[0].last, 2u);
  EXPECT_TRUE(legs[0].has_chord);
  EXPECT_EQ(legs[0].to, (LatLonDeg{50.2, 1}));
  EXPECT_EQ(legs[1].first, 2u);
  EXPECT_EQ(legs[1].last, 3u);
}

// A Buoy and a Mark without a coordinate break no leg. The one leg's ends differ by 1e-7 degrees
// of longitude, too close for a chord.
TEST(CourseLegs, MarksAtOnePlaceHaveNoChord) {
  std::vector<CourseElement> course{element("Mark", Coordinate{50, 1}), element("Buoy", Coordinate{51, 1}),
                                    element("Mark", std::nullopt), element("Gate", Coordinate{50, 1 + 1e-7})};
  EXPECT_EQ(course_leg_breaks(course), (std::vector<std::size_t>{0, 3}));
  auto legs = course_leg_spans(course);
  ASSERT_EQ(legs.size(), 1u);
  EXPECT_FALSE(legs[0].has_chord);
  EXPECT_EQ(legs[0].from, (LatLonDeg{50, 1}));
  EXPECT_EQ(legs[0].to, (LatLonDeg{50, 1 + 1e-7}));
  EXPECT_TRUE(course_leg_spans({element("Mark", Coordinate{1, 1})}).empty());
}

TEST(GatherWindColumns, RowsOfTheRange) {
  std::vector<double> a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9}, d{10, 11, 12};
  EXPECT_EQ(gather_wind_columns(a, b, c, d, 1, 3),
            (std::vector<std::array<double, 4>>{{2, 5, 8, 11}, {3, 6, 9, 12}}));
  EXPECT_EQ(gather_wind_columns(a, b, c, {10}, 0, 3).size(), 1u);  // never past a column's end
}

}  // namespace
}  // namespace present
