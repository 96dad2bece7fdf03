// Map data assembled from a document: tracks from the position channels and courses from the
// races, read from inline logs and from the column store alike.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datasource/tests/loading/colstore_fixture.h"
#include "ferrow-calc/geodesy.h"
#include "present/map/map_data.h"
#include "present/map/track_queries.h"

namespace present {
namespace {
namespace map_data_test {

using datasource::Coordinate;
using datasource::CourseElement;

// Each case gives channel names in document order, the alias list to search and the name expected
// back. An exact later alias beats a case-folded earlier one, "Heading" is preferred to "COG", and
// names that are no alias ("Course", "BoatSpeed") never match.
TEST(MapChannels, AliasResolution) {
  const struct {
    std::vector<std::string> names;
    std::string_view which;
    std::optional<std::string> expected;
  } cases[] = {
      {{"LATITUDE", "LONGITUDE"}, "lat", "LATITUDE"},
      {{"LATITUDE", "LONGITUDE"}, "lon", "LONGITUDE"},
      {{"Lat", "lat"}, "lat", "Lat"},
      {{"LAT", "Latitude"}, "lat", "Latitude"},  // an exact later alias beats a case-folded earlier one
      {{"latcenter", "Lng"}, "lon", "Lng"},
      {{"COG", "Heading"}, "heading", "Heading"},
      {{"cog"}, "heading", "cog"},
      {{"Course", "COG"}, "heading", "COG"},
      {{"BoatSpeed"}, "heading", std::nullopt},
      {{}, "lat", std::nullopt},
  };
  // At most one branch runs per case, and got stays empty when none does.
  for (const auto& c : cases) {
    std::optional<std::string> got;
    if (c.which == "lat") got = resolve_channel_name(c.names, LAT_ALIASES);
    if (c.which == "lon") got = resolve_channel_name(c.names, LON_ALIASES);
    if (c.which == "heading") got = resolve_channel_name(c.names, HEADING_ALIASES);
    // The message prints an empty string for the empty list, so names[0] is read only when it
    // exists.
    EXPECT_EQ(got, c.expected) << c.which << ' ' << (c.names.empty() ? "" : c.names[0]);
  }
}

// Builds a course element for the tests. A null type leaves e.type at its default, which is how an
// element without a type is modelled, and both coordinates default to absent.
CourseElement element(const char* type, std::optional<Coordinate> a = std::nullopt,
                      std::optional<Coordinate> b = std::nullopt) {
  CourseElement e;
  if (type) e.type = type;
  e.coord1 = a;
  e.coord2 = b;
  return e;
}

TEST(MapCourseGeometry, MarksAndLines) {
  // The elements probe the edge cases: a mark 4e-7° away merges with the first, one 6e-7° away
  // does not, a finish line with one end yields nothing, an untyped element counts as a mark, and
  // a mark without a coordinate is dropped.
  const std::vector<CourseElement> elements{
      element("Mark", Coordinate{43.1, 5.1}),
      element("Mark", Coordinate{43.1 + 4e-7, 5.1 - 4e-7}),  // the same mark
      element("Mark", Coordinate{43.1 + 6e-7, 5.1}),         // another one
      element("Gate", Coordinate{43.2, 5.2}, Coordinate{43.1, 5.1}),
      element("FinishLine", Coordinate{43.3, 5.3}, Coordinate{43.3, 5.31}),
      element("FinishLine", Coordinate{43.4, 5.4}),  // one end only: nothing
      element("StartLine", Coordinate{43.1, 5.1}, Coordinate{43.0, 5.01}),
      element("Offset", Coordinate{43.2, 5.2}),
      element("Offset", Coordinate{43.5, 5.5}),
      element(nullptr, Coordinate{43.6, 5.6}),
      element("Mark"),
      element("Gate", Coordinate{43.7, 5.7}, Coordinate{43.7, 5.71}),
  };
  const auto [lines, marks] = course_geometry(elements);
  using K = CourseLineKind;
  using M = CourseMarkKind;
  // Lines come out grouped by kind rather than in element order: the finish, then both gates in
  // input order, then the start.
  const std::vector<CourseLine> expected_lines{
      {{43.3, 5.3}, {43.3, 5.31}, K::Finish},
      {{43.2, 5.2}, {43.1, 5.1}, K::Gate},
      {{43.7, 5.7}, {43.7, 5.71}, K::Gate},
      {{43.1, 5.1}, {43.0, 5.01}, K::Start},
  };
  EXPECT_EQ(lines, expected_lines);
  // Gate ends become plain marks, and the offset at 43.2, 5.2 is dropped as a duplicate of the
  // gate end. The start line's ends stay as StartFirst and StartSecond even where one repeats an
  // existing mark, while finish line ends add no marks.
  const std::vector<CourseMark> expected_marks{
      {{43.1, 5.1}, M::Mark},          {{43.1 + 6e-7, 5.1}, M::Mark},    {{43.2, 5.2}, M::Mark},
      {{43.1, 5.1}, M::StartFirst},    {{43.0, 5.01}, M::StartSecond},  {{43.5, 5.5}, M::Offset},
      {{43.6, 5.6}, M::Mark},          {{43.7, 5.7}, M::Mark},          {{43.7, 5.71}, M::Mark},
  };
  EXPECT_EQ(marks, expected_marks);
  // A course whose only element lacks a coordinate gives neither lines nor marks.
  const auto [no_lines, no_marks] = course_geometry(std::vector<CourseElement>{element("Mark")});
  EXPECT_TRUE(no_lines.empty());
  EXPECT_TRUE(no_marks.empty());
}

TEST(MapCourseGeometry, ElementCentres) {
  EXPECT_EQ(element_center(element("Mark", Coordinate{43, 5})), (LatLon{43, 5}));
  EXPECT_FALSE(element_center(element("Mark")));
  // Unlike course_geometry, element_center gives nothing for an untyped element, and nothing for a
  // boundary.
  EXPECT_FALSE(element_center(element("Boundary", Coordinate{43, 5})));
  EXPECT_FALSE(element_center(element(nullptr, Coordinate{43, 5})));
  const auto gate = element_center(element("Gate", Coordinate{43, 5}, Coordinate{44, 7}));
  ASSERT_TRUE(gate);
  // The expected gate centre comes from the same geodesy routine, so the equality is exact.
  const ferrow::Position mid = ferrow::great_circle_midpoint({43, 5}, {44, 7});
  EXPECT_EQ(*gate, (LatLon{mid.lat, mid.lon}));
  EXPECT_NE(gate->lon, 6.0);  // a great-circle midpoint, not the mean
}

TEST(MapCourseGeometry, LegsRunBetweenWaypoints) {
  // Start, the two marks and the finish are waypoints, which gives three legs. The offset is not a
  // waypoint: it rides inside the leg between the marks.
  const std::vector<CourseElement> elements{
      element("StartLine", Coordinate{43.0, 5.0}, Coordinate{43.0, 5.01}),
      element("Mark", Coordinate{43.1, 5.005}),
      element("Offset", Coordinate{43.1, 5.0}),
      element("Mark", Coordinate{43.0, 5.005}),
      element("FinishLine", Coordinate{43.0, 5.02}, Coordinate{43.0, 5.03}),
  };
  const auto legs = course_legs(elements);
  ASSERT_EQ(legs.size(), 3u);
  EXPECT_EQ(legs[1].marks.size(), 3u);  // both marks and the offset between them
  EXPECT_EQ(legs[1].marks[1].kind, CourseMarkKind::Offset);
  EXPECT_TRUE(legs[1].lines.empty());
  EXPECT_EQ(legs[1].from, (LatLon{43.1, 5.005}));
  EXPECT_EQ(legs[1].to, (LatLon{43.0, 5.005}));
  EXPECT_TRUE(legs[1].has_direction);
  EXPECT_EQ(legs[0].lines.size(), 1u);  // the start line
  // The first leg's three marks are the start line's two ends and the first mark.
  EXPECT_EQ(legs[0].marks.size(), 3u);
  EXPECT_EQ(legs[2].lines[0].kind, CourseLineKind::Finish);
  // A leg between two waypoints at one place has no direction.
  const std::vector<CourseElement> same{element("Mark", Coordinate{43, 5}), element("Mark", Coordinate{43, 5 + 1e-7})};
  ASSERT_EQ(course_legs(same).size(), 1u);
  EXPECT_FALSE(course_legs(same)[0].has_direction);
  EXPECT_TRUE(course_legs(std::vector<CourseElement>{element("Mark", Coordinate{43, 5})}).empty());
}

TEST(MapCourseGeometry, Bearings) {
  const Coordinate a{43.0, 5.0}, b{43.0, 5.01};
  // The mark before the start line is skipped: the bearings are taken from the start line and the
  // element after it.
  const auto full = course_bearings(std::vector<CourseElement>{
      element("Mark", Coordinate{40, 1}), element("StartLine", a, b), element("Gate", Coordinate{43.1, 5.0}, Coordinate{43.1, 5.02})});
  ASSERT_TRUE(full.start_line_normal && full.first_leg_bearing);
  // The normal is the bearing from the line's second end to its first, plus 90. For a line running
  // east, that bearing is about 270, so the sum is about 360, which fmod wraps to just above 0,
  // i.e. north.
  const double normal = std::fmod(ferrow::initial_bearing({b.lat, b.lon}, {a.lat, a.lon}) + 90, 360);
  EXPECT_DOUBLE_EQ(*full.start_line_normal, normal);
  EXPECT_LT(*full.start_line_normal, 1);  // the line runs east-west: its normal points north
  // The first leg runs from the middle of the start line toward the middle of the gate.
  EXPECT_DOUBLE_EQ(*full.first_leg_bearing, ferrow::initial_bearing({43.0, 5.005}, {43.1, 5.01}));

  // With one end, the start line has no normal, but its one end still starts the first leg: from
  // 43.0, 5.0 due east to 43.0, 5.1, about 90°.
  const auto one_end = course_bearings(std::vector<CourseElement>{element("StartLine", a), element("Mark", Coordinate{43.0, 5.1})});
  EXPECT_FALSE(one_end.start_line_normal);
  ASSERT_TRUE(one_end.first_leg_bearing);
  EXPECT_NEAR(*one_end.first_leg_bearing, 90, 0.1);

  // An offset after the start line does not count as the first leg's target.
  const auto offset_next = course_bearings(std::vector<CourseElement>{element("StartLine", a, b), element("Offset", Coordinate{43.1, 5})});
  EXPECT_TRUE(offset_next.start_line_normal);
  EXPECT_FALSE(offset_next.first_leg_bearing);
  // A start line without coordinates gives neither bearing, and so does a course without a start
  // line.
  const auto no_coord = course_bearings(std::vector<CourseElement>{element("StartLine"), element("Mark", Coordinate{43.1, 5})});
  EXPECT_FALSE(no_coord.start_line_normal || no_coord.first_leg_bearing);
  const auto no_start = course_bearings(std::vector<CourseElement>{element("Mark", Coordinate{43.1, 5})});
  EXPECT_FALSE(no_start.start_line_normal || no_start.first_leg_bearing);
}

// A .tvd2 document: boats with inline logs and races with courses.
const char* DOCUMENT = R"({"mainBoatKey":"C","boats":[
  {"key":"Z","logFiles":[{"columns":["Lat","Lon"],"index":[1700000000,1700000001],
                          "values":[[0,0],[null,5.25]]}]},
  {"key":"A","boatLength":15,"logFiles":[{"columns":["LATITUDE","LONGITUDE","cog"],
      "index":[1700000000,1700000001,1700000002,1700000003],
      "values":[[43.5,5.25,10],[0,0,20],[null,5.25,30],[43.75,5.5,null]]}]},
  {"key":"C","name":"Charlie","color":"#ff0000","gpsOffset":1.5,"boatLength":9,
   "logFiles":[{"columns":["lat","Lat","Lon","COG","Heading"],"index":[1700000000,1700000002],
                "values":[[1,43.25,5.5,100,200],[1,43.5,5.75,100,210]]}]},
  {"key":"N","logFiles":[{"columns":["Lat","BoatSpeed"],"index":[1700000000],"values":[[43,5]]}]},
  {"key":"E"}],
 "races":[
  {"name":"Final","startTime":"2023-11-14T22:13:20Z","endTime":"2023-11-14T23:13:20Z",
   "course":{"type":"AC36","elements":[
     {"type":"StartLine","coord1":{"lat":43.0,"lon":5.0},"coord2":{"lat":43.0,"lon":5.01}},
     {"type":"Mark","coord1":{"lat":43.1,"lon":5.005}},
     {"type":"Offset","coord1":{"lat":43.1,"lon":5.0}},
     {"type":"Mark","coord1":{"lat":43.0,"lon":5.005}},
     {"type":"FinishLine","coord1":{"lat":43.0,"lon":5.02},"coord2":{"lat":43.0,"lon":5.03}}]}},
  {"startTime":"2023-11-15T10:00:00Z","endTime":"2023-11-15T09:00:00Z",
   "course":{"type":"ac36","markZoneRadius":40,"elements":[{"type":"Mark","coord1":{"lat":43,"lon":5}}]}},
  {"startTime":"2023-11-15T12:00:00Z","course":{"elements":[{"coord1":{"lat":43,"lon":5}}]}},
  {"startTime":"2023-11-15T13:00:00Z","course":{"elements":[{"type":"Mark"}]}},
  {"course":{"elements":[{"type":"Mark","coord1":{"lat":43,"lon":5}}]}},
  {"startTime":"not a time","course":{"elements":[{"type":"Mark","coord1":{"lat":43,"lon":5}}]}},
  {"startTime":"2023-11-15T14:00:00Z","endTime":"later","course":{"elements":[{"type":"Mark","coord1":{"lat":43,"lon":5}}]}},
  {"startTime":"2023-11-15T15:00:00Z"}]})";

// build() loads DOCUMENT against the fixture's root and builds the map data from it. The
// inline-log test calls store_off() first, and the same check() must pass both ways.
class MapDataBuild : public test_support::ColstoreTest {
 protected:
  MapData build() {
    auto doc = datasource::load_tvd2_document(DOCUMENT, root_.path());
    EXPECT_TRUE(doc.ok()) << doc.error();
    return build_map_data(*doc);
  }

  void check(const MapData& data) {
    // Boats Z, N and E drop out. Z's rows are 0, 0 and a null latitude, N has no longitude
    // channel, and E has no logs. That leaves only A and C.
    ASSERT_EQ(data.boats.size(), 2u);
    const MapBoat& a = data.boats[0];
    EXPECT_EQ(a.key, "A");
    // A boat without a name is shown as "?", and without a colour it has none.
    EXPECT_EQ(a.name, "?");
    // A boat's index is its place in the document's boat list, so A stays 1 though Z before it is
    // left out.
    EXPECT_EQ(a.index, 1u);  // the left-out first boat still counts
    EXPECT_FALSE(a.colour);
    EXPECT_EQ(a.boat_length, 15);
    // A keeps only its first and last rows: the 0, 0 row and the null-latitude row are dropped,
    // and the last row keeps its position with no heading. Fields run heading, time, lat, lon.
    const std::vector<TrackPoint> a_points{{10, 1700000000, 43.5, 5.25}, {std::nullopt, 1700000003, 43.75, 5.5}};
    EXPECT_EQ(a.points, a_points);
    const MapBoat& c = data.boats[1];
    EXPECT_EQ(c.name, "Charlie");
    EXPECT_EQ(c.index, 2u);
    EXPECT_EQ(c.colour, "#ff0000");
    EXPECT_EQ(c.gps_offset, 1.5);
    const std::vector<TrackPoint> c_points{{200, 1700000000, 43.25, 5.5}, {210, 1700000002, 43.5, 5.75}};
    EXPECT_EQ(c.points, c_points);  // "Lat" over "lat", "Heading" over "COG"

    // Of eight races, four give courses. Race 3's only mark has no coordinate, races 4 and 5 have
    // no readable start time, and race 7 has no course.
    ASSERT_EQ(data.courses.size(), 4u);
    const MapCourse& final = data.courses[0];
    EXPECT_EQ(final.name, "Final");
    EXPECT_EQ(final.race_index, 0u);
    // The course window opens 300 s before the gun.
    EXPECT_EQ(final.window_start, 1700000000 - 300);
    EXPECT_EQ(final.gun(), 1700000000);
    EXPECT_EQ(final.end, 1700003600);
    // The AC36 course with no markZoneRadius gets 70. The second race's explicit 40 is used as
    // given, even though its type is written in lower case.
    EXPECT_EQ(final.zone_radius, 70);
    EXPECT_EQ(final.legs.size(), 3u);
    EXPECT_EQ(final.lines.size(), 2u);
    EXPECT_EQ(final.marks.size(), 5u);
    EXPECT_TRUE(final.first_leg_bearing && final.start_line_normal);
    const MapCourse& second = data.courses[1];
    // A race without a name is called "Race".
    EXPECT_EQ(second.name, "Race");
    EXPECT_EQ(second.race_index, 1u);
    EXPECT_EQ(second.zone_radius, 40);
    EXPECT_EQ(second.end, second.gun());  // an end before the start is the start
    EXPECT_FALSE(second.first_leg_bearing);
    // The zone radius is 3 × 15, the length of A, the first map boat, not of the main boat C.
    // Without boats it is 0.
    EXPECT_EQ(data.courses[2].zone_radius, 45);  // 3 lengths of the first map boat
    EXPECT_EQ(data.courses[2].race_index, 2u);
    EXPECT_EQ(data.courses[3].race_index, 6u);
    EXPECT_EQ(data.courses[3].end, data.courses[3].gun());  // unreadable end
    // Two lines and five marks come from the final; the other three courses add one mark each, for
    // eight in all.
    EXPECT_EQ(count_course_lines(data), 2u);
    EXPECT_EQ(count_course_marks(data), 8u);
  }
};

TEST_F(MapDataBuild, FromInlineLogs) {
  store_off();
  check(build());
}

TEST_F(MapDataBuild, FromTheColumnStore) { check(build()); }

TEST_F(MapDataBuild, NoBoatsNoZoneRadius) {
  store_off();
  auto doc = datasource::load_tvd2_document(
      R"({"races":[{"startTime":"2023-11-15T12:00:00Z","course":{"elements":[{"type":"Mark","coord1":{"lat":43,"lon":5}}]}}]})",
      root_.path());
  ASSERT_TRUE(doc.ok()) << doc.error();
  const MapData data = build_map_data(*doc);
  EXPECT_TRUE(data.boats.empty());
  ASSERT_EQ(data.courses.size(), 1u);
  EXPECT_EQ(data.courses[0].zone_radius, 0);
}

}  // namespace map_data_test
}  // namespace
}  // namespace present
