/*
 * Tests of course handling on small local tracks. gate_line gives the line through which a course
 * element is passed, and mark_passing_times gives the interpolated times a track crosses
 * successive elements. The course and fleet channels the calculator derives from these are checked
 * too. Tracks are built by track and times_from from points in metres east and north of an origin,
 * and race_context wraps a course in a one-hour race from GUN. CountingSource and Fleet let the
 * fleet tests check that ranks rest only on samples within reach and that a boat whose data lies
 * after this one's is not read.
 */
#include "ferrow-calc/course.h"

#include "ferrow-calc/calculator.h"
#include "ferrow-calc/course_channels.h"
#include "ferrow-calc/tests/sim_race.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace ferrow {
namespace {

using testing::enu;
using testing::NONE;
using testing::race_event;
using testing::SimPoint;
using testing::TableSource;
using testing::TestContext;
using testing::times_from;
using testing::track;

// The gun time in milliseconds; every race in these tests starts at it.
constexpr double GUN = 1717243200000.0;

// A course element with both ends, converted from local metres by enu.
CalcCourseElement line(SimPoint a, SimPoint b, CalcElementKind kind) {
  return {enu(a.east, a.north), enu(b.east, b.north), kind};
}
// A single-point element without a second end; Offset marks are built by passing their kind.
CalcCourseElement mark(SimPoint p, CalcElementKind kind = CalcElementKind::Mark) {
  return {enu(p.east, p.north), std::nullopt, kind};
}

// A start line 200 m long running east-west through the origin.
const CalcCourseElement START = line({-100, 0}, {100, 0}, CalcElementKind::StartLine);

// One race from GUN to an hour later, sailing the given course.
TestContext race_context(CalcCourse course) {
  TestContext context;
  context.events.push_back(race_event(GUN, GUN + 3600000, "Race", std::move(course)));
  return context;
}

TEST(GateLine, LinesAndMarks) {
  // A line element's gate is its own two ends, whatever its neighbours.
  const auto [a, b] = gate_line(START, nullptr, nullptr);
  EXPECT_EQ(a, START.first);
  EXPECT_EQ(b, *START.second);

  struct Case {
    const char* what;
    std::optional<SimPoint> previous, next;
    double bearing;
  };
  // The mark stands at (0, 1000); neighbours are given in metres east and north of the origin.
  const std::vector<Case> cases = {
      {"both neighbours to the south: out to the north", SimPoint{0, 0}, SimPoint{0, 200}, 0},
      {"from the east, on to the north: out to the south-west", SimPoint{1000, 1000}, SimPoint{0, 2000}, 225},
      {"from the south, on to the east: out to the north-west", SimPoint{0, 0}, SimPoint{1000, 1000}, 315},
      {"no next: beyond the mark along the approach", SimPoint{-1000, 1000}, std::nullopt, 90},
      {"first element: due north", std::nullopt, SimPoint{0, 0}, 0},
      {"alone: due north", std::nullopt, std::nullopt, 0},
  };
  const CalcCourseElement m = mark({0, 1000});
  for (const auto& c : cases) {
    const auto previous = c.previous ? std::optional(mark(*c.previous)) : std::nullopt;
    const auto next = c.next ? std::optional(mark(*c.next)) : std::nullopt;
    const auto [origin, end] = gate_line(m, previous ? &*previous : nullptr, next ? &*next : nullptr);
    EXPECT_EQ(origin, m.first) << c.what;
    // Every gate built from a single mark starts at the mark and runs 100 km.
    EXPECT_NEAR(haversine_distance(origin, end), 100000, 1e-6) << c.what;
    double bearing = initial_bearing(origin, end);
    // A due-north result may come back just under 360, so it is folded down to compare with 0.
    if (bearing > 359.9) bearing -= 360;
    EXPECT_NEAR(bearing, c.bearing, 0.01) << c.what;
  }
}

TEST(MarkPassingTimes, InterpolatesTheCrossingAndSkipsMissingPositions) {
  // Due north at 5 m/s from 12 m below the line: on it 2.4 s after the first row.
  std::vector<SimPoint> points;
  for (int k = 0; k < 8; ++k) points.push_back({10, -12.0 + 5 * k});
  const CalcCourse course = {START, line({-100, 100}, {100, 100}, CalcElementKind::FinishLine)};
  const auto expect_start_at = [&](const TableSource& boat, double from, std::optional<double> until, double when) {
    // The last argument asks for bow positions; track writes only Lat/Lon, so true finds nothing,
    // as checked below.
    const auto passings = mark_passing_times(boat, course, from, until, false);
    ASSERT_EQ(passings.size(), 1u);
    EXPECT_NEAR(passings[0], when, 1.0);
    // Passing times come out in whole milliseconds.
    EXPECT_EQ(passings[0], std::trunc(passings[0]));
  };
  expect_start_at(track(times_from(GUN, 1000, 8), points), GUN, std::nullopt, GUN + 2400);
  // A window from GUN + 1000 to GUN + 3000 still holds the crossing.
  expect_start_at(track(times_from(GUN, 1000, 8), points), GUN + 1000, GUN + 3000, GUN + 2400);

  auto gappy = points;
  // Rows 2 and 3, either side of the line, lose their positions, so the crossing is found between
  // row 1 (−7 m at 1000) and row 4 (8 m at 4000): −7 + 15·(t − 1000)/3000 = 0 gives t = 2400
  // again.
  gappy[2] = {NONE, NONE};
  gappy[3] = {NONE, NONE};
  expect_start_at(track(times_from(GUN, 1000, 8), gappy), GUN, std::nullopt, GUN + 2400);

  const auto boat = track(times_from(GUN, 1000, 8), points);
  // A window from GUN + 2500 opens after the crossing at 2400, and one until GUN + 2000 closes
  // before it.
  EXPECT_TRUE(mark_passing_times(boat, course, GUN + 2500, std::nullopt, false).empty()) << "rows before from";
  EXPECT_TRUE(mark_passing_times(boat, course, GUN, GUN + 2000, false).empty()) << "rows after until";
  EXPECT_TRUE(mark_passing_times(boat, {}, GUN, std::nullopt, false).empty()) << "no course";
  EXPECT_TRUE(mark_passing_times(boat, course, GUN, std::nullopt, true).empty()) << "no bow positions";

  auto wide = points;
  // East 150 is beyond the start line's east end at 100.
  for (auto& p : wide) p.east = 150;
  EXPECT_TRUE(mark_passing_times(track(times_from(GUN, 1000, 8), wide), course, GUN, std::nullopt, false).empty())
      << "past the line's end";
}

TEST(MarkPassingTimes, OneSegmentPassesOneElementAtMost) {
  const CalcCourse course = {START, line({-100, 10}, {100, 10}, CalcElementKind::FinishLine)};
  // From below the start line to beyond the finish in one step, then on away from both.
  const auto boat = track(times_from(GUN, 1000, 4), {{0, -5}, {0, 20}, {0, 30}, {0, 40}});
  // The step from −5 m to 20 m crosses both lines but passes only the start, 5/25 of the way
  // through the second: GUN + 200.
  const auto passings = mark_passing_times(boat, course, GUN, std::nullopt, false);
  ASSERT_EQ(passings.size(), 1u);
  EXPECT_NEAR(passings[0], GUN + 200, 1.0);

  // Back down across the finish line: now it counts, and nothing is looked for after it.
  const auto back = track(times_from(GUN, 1000, 6), {{0, -5}, {0, 20}, {0, 5}, {0, -5}, {0, 20}, {0, -5}});
  const auto both = mark_passing_times(back, course, GUN, std::nullopt, false);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NEAR(both[1], GUN + 1000 + 10000.0 / 15, 1.0);
}

// Every course output of a boat at every row.
std::map<std::string, std::vector<double>> course_values(const LogDataSource& boat, const CalcContext& context) {
  const auto calculator = build_channel_calculator(boat, context);
  std::map<std::string, std::vector<double>> out;
  for (const char* name : {"Leg", "VMC", "XTE", "LogAlongCourse", "Rank", "DistanceToLeader"}) {
    if (calculator.has_output(name)) out[name] = calculator.values(name);
  }
  return out;
}

// True for an empty map as well.
bool all_none(const std::map<std::string, std::vector<double>>& values) {
  for (const auto& [name, column] : values) {
    for (double v : column) {
      if (!std::isnan(v)) return false;
    }
  }
  return true;
}

TEST(CourseChannels, FactoryConditionsAndNames) {
  TestContext context = race_context({START, mark({0, 1000})});
  using Names = std::vector<std::string>;
  const auto both = course_channels_definition(Names{"Lat", "Lon", "LatBow", "LonBow", "COG", "SOG"}, context);
  ASSERT_TRUE(both);
  // With bow positions, COG and SOG, the definition reads the bow pair and adds VMC.
  EXPECT_EQ(both->inputs(), (Names{"LatBow", "LonBow", "COG", "SOG"}));
  EXPECT_EQ(both->outputs(), (Names{"Leg", "VMC", "XTE", "LogAlongCourse"}));
  // Without SOG there is no VMC, and the plain Lat/Lon pair is read.
  const auto plain = course_channels_definition(Names{"Lat", "Lon", "COG"}, context);
  EXPECT_EQ(plain->inputs(), (Names{"Lat", "Lon"}));
  EXPECT_EQ(plain->outputs(), (Names{"Leg", "XTE", "LogAlongCourse"}));
  EXPECT_FALSE(course_channels_definition(Names{"Lat", "LonBow"}, context)) << "no position pair";

  context.own_key = "A";
  context.several_boats = true;
  EXPECT_EQ(course_channels_definition(Names{"Lat", "Lon"}, context)->outputs(),
            (Names{"Leg", "XTE", "LogAlongCourse", "Rank", "DistanceToLeader"}));

  // With no race event there is no definition, but a fixed race of kind Training is enough.
  TestContext no_races;
  EXPECT_FALSE(course_channels_definition(Names{"Lat", "Lon"}, no_races));
  no_races.fixed = race_event(GUN, std::nullopt, "Training");
  EXPECT_TRUE(course_channels_definition(Names{"Lat", "Lon"}, no_races)) << "a fixed race of any kind";
}

TEST(CourseChannels, NothingWithoutACourseToSail) {
  // The boat crosses the start at row 4, 6 s before the gun, and sails on north.
  const auto boat = track(times_from(GUN - 10000, 1000, 40), [] {
    std::vector<SimPoint> p;
    for (int k = 0; k < 40; ++k) p.push_back({0, -20.0 + 5 * k});
    return p;
  }());
  EXPECT_TRUE(all_none(course_values(boat, race_context({START}))));
  EXPECT_TRUE(all_none(course_values(boat, race_context({}))));
  TestContext no_course = race_context({});
  no_course.events[0].course.reset();
  EXPECT_TRUE(all_none(course_values(boat, no_course)));

  // Sailing past the end of the start line: never started.
  const auto wide = track(times_from(GUN - 10000, 1000, 40), [] {
    std::vector<SimPoint> p;
    for (int k = 0; k < 40; ++k) p.push_back({120, -20.0 + 5 * k});
    return p;
  }());
  const auto values = course_values(wide, race_context({START, mark({0, 1000})}));
  // Leg, XTE and LogAlongCourse exist, but the boat passes at east 120, beyond the line's end at
  // 100.
  EXPECT_EQ(values.size(), 3u);
  EXPECT_TRUE(all_none(values));
  // The same line crossed more than a minute before the gun does not count either.
  const auto early = track(times_from(GUN - 200000, 1000, 4), {{0, -5}, {0, 5}, {0, 10}, {0, 15}});
  EXPECT_TRUE(all_none(course_values(early, race_context({START, mark({0, 1000})}))));
}

TEST(CourseChannels, OffsetMarksAreNotLegs) {
  // Start, windward mark, an offset mark to its east, a leeward mark and a finish line further
  // east; each single mark is rounded across its line out of the turn.
  const CalcCourse course = {START, mark({0, 1000}), mark({150, 1000}, CalcElementKind::Offset), mark({150, 0}),
                             line({300, -100}, {300, 100}, CalcElementKind::FinishLine)};
  const std::vector<SimPoint> points = {{0, -50},   {0, -10},   {0, 10},     {-40, 1000}, {0, 1040}, {150, 1040},
                                        {190, 1000}, {110, 0},   {150, -40}, {350, 0},    {400, 0}};
  const std::vector<double> expected = {NONE, NONE, 1, 1, 2, 2, 2, 2, 3, NONE, NONE};
  const auto boat = track(times_from(GUN, 10000, points.size()), points);
  // The Leg count rises at the windward and leeward marks but not at the offset mark, and there is
  // no Leg past the finish at east 300.
  const auto leg = course_values(boat, race_context(course)).at("Leg");
  for (std::size_t row = 0; row < points.size(); ++row) {
    EXPECT_TRUE(leg[row] == expected[row] || (std::isnan(leg[row]) && std::isnan(expected[row]))) << "row " << row;
  }
}

TEST(CourseChannels, EverythingStopsAtTheFinishPassingItself) {
  const CalcCourse course = {START, line({-100, 100}, {100, 100}, CalcElementKind::FinishLine)};
  std::vector<SimPoint> points;
  for (int k = 0; k < 40; ++k) points.push_back({0, -13.0 + 5 * k});
  const auto plain = track(times_from(GUN, 1000, points.size()), points);
  // Starting at GUN − 60000 leaves room for a start passing before the gun; the two passings are
  // the start and the finish.
  const auto passings = mark_passing_times(plain, course, GUN - 60000, std::nullopt, false);
  ASSERT_EQ(passings.size(), 2u);

  // Rows without a position exactly at the finish passing and a millisecond before it: they take
  // no part in finding the passings but are answered like any row.
  std::vector<SimPoint> with_probes;
  for (std::size_t row = 0; row < points.size(); ++row) {
    // The two position-less rows go right before the first row at or after the finish passing.
    if (row > 0 && plain.time_ms(row - 1) < passings[1] && passings[1] <= plain.time_ms(row)) {
      with_probes.push_back({NONE, NONE});
      with_probes.push_back({NONE, NONE});
    }
    with_probes.push_back(points[row]);
  }
  std::vector<double> probe_times;
  for (std::size_t row = 0; row < points.size(); ++row) {
    if (row > 0 && plain.time_ms(row - 1) < passings[1] && passings[1] <= plain.time_ms(row)) {
      probe_times.push_back(passings[1] - 1);
      probe_times.push_back(passings[1]);
    }
    probe_times.push_back(plain.time_ms(row));
  }
  const auto boat = track(probe_times, with_probes);
  // The row exactly at the finish passing; the row before it is a millisecond earlier.
  const auto probe = static_cast<std::size_t>(std::find(probe_times.begin(), probe_times.end(), passings[1]) - probe_times.begin());
  const auto values = course_values(boat, race_context(course));
  EXPECT_EQ(values.at("Leg")[probe - 1], 1.0);
  EXPECT_EQ(values.at("LogAlongCourse")[probe - 1], 0.0) << "no position: the distance to the last center passed";
  EXPECT_TRUE(std::isnan(values.at("XTE")[probe - 1])) << "no position";
  for (const auto& [name, column] : values) {
    // From the finish passing on, every output is NaN.
    for (std::size_t row = probe; row < column.size(); ++row) EXPECT_TRUE(std::isnan(column[row])) << name << " " << row;
  }
}

TEST(CourseChannels, VmcTowardsTheNextMark) {
  const CalcCourse course = {START, mark({0, 1000})};
  TableSource boat = track(times_from(GUN, 1000, 4), {{0, -5}, {0, 5}, {0, 10}, {0, 15}});
  // COG 0 points straight north at the mark, 90 square to it and 180 away, all at 6 m/s. Row 0
  // lies before the start line, so it has no VMC.
  boat.add("COG", {0, 0, 90, 180}).add("SOG", {6, 6, 6, 6});
  const auto vmc = course_values(boat, race_context(course)).at("VMC");
  EXPECT_TRUE(std::isnan(vmc[0]));
  EXPECT_EQ(vmc[1], 6.0) << "straight at the mark";
  EXPECT_NEAR(vmc[2], 0.0, 1e-12) << "square to it";
  EXPECT_EQ(vmc[3], -6.0) << "straight away";
}

TEST(CourseChannels, LogAlongCourseCountsLegsAndProgress) {
  const CalcCourse course = {START, mark({0, 1000}), line({-100, 1500}, {100, 1500}, CalcElementKind::FinishLine)};
  // Over the start, then round the mark across its line out to the west and on north.
  TableSource boat = track(times_from(GUN, 1000, 8),
                           {{0, -50}, {0, -10}, {0, 5}, {-40, 990}, {-40, 1010}, {NONE, NONE}, {-40, 1060}, {40, 970}});
  // Exactly on the line through the mark square to the leg north to the finish.
  const Position on_line = destination_point(course[1].first, 270, 40);
  boat.column("Lat")[5] = on_line.lat;
  boat.column("Lon")[5] = on_line.lon;
  const auto values = course_values(boat, race_context(course));
  const auto& log = values.at("LogAlongCourse");
  // The first leg runs from the start line's center to the mark.
  const double first_leg = haversine_distance(START.center(), course[1].first);
  EXPECT_NEAR(first_leg, 1000.0, 0.01);
  EXPECT_NEAR(log[2], 5.0, 0.01) << "5 m past the start line's middle";
  EXPECT_NEAR(log[3], 990.0, 0.01);
  EXPECT_EQ(values.at("Leg")[3], 1.0);
  EXPECT_EQ(values.at("Leg")[4], 2.0);
  EXPECT_NEAR(log[5], first_leg, 1e-6) << "on the line through the mark square to the next leg";
  EXPECT_NEAR(log[6], first_leg + 60, 0.01);
  // Row 7 at (40, 970) lies 30 m short of the mark's line, yet Leg stays 2.
  EXPECT_NEAR(log[7], first_leg - 30, 0.01) << "short of the mark's line: negative progress";
  EXPECT_EQ(values.at("Leg")[7], 2.0);
  // To the left of the northward leg, then to its right.
  EXPECT_NEAR(values.at("XTE")[6], -40.0, 0.02);  // the local grid is true only near the origin
  EXPECT_NEAR(values.at("XTE")[7], 40.0, 0.02);
}

// A source that counts how often its values are read.
class CountingSource : public TableSource {
 public:
  using TableSource::TableSource;
  // Wraps an existing table so that its reads can be counted.
  explicit CountingSource(TableSource table) : TableSource(std::move(table)) {}
  std::optional<double> value(std::size_t row, std::string_view name) const override {
    ++reads;
    return TableSource::value(row, name);
  }
  // mutable so the const read path can count, and atomic because reads may come from several
  // threads.
  mutable std::atomic<std::size_t> reads{0};
};

// A straight track due north at east 0, `step` metres per row from `from_north`.
std::vector<SimPoint> northwards(int rows, double from_north, double step) {
  std::vector<SimPoint> points;
  for (int k = 0; k < rows; ++k) points.push_back({0, from_north + step * k});
  return points;
}

struct Fleet {
  std::vector<std::unique_ptr<LogDataSource>> boats;
  // Start line, then a mark 2000 m north.
  TestContext context = race_context({START, mark({0, 2000})});

  void add(std::string key, std::unique_ptr<LogDataSource> boat) {
    // The context keeps a raw pointer to each source, which `boats` owns; moving the unique_ptr
    // does not move the source, so the pointer stays valid.
    context.boats.push_back({std::move(key), boat.get()});
    boats.push_back(std::move(boat));
    // several_boats turns true from the second boat on.
    context.several_boats = boats.size() > 1;
  }
};

TEST(FleetChannels, EqualProgressSharesTheLead) {
  Fleet fleet;
  fleet.add("A", std::make_unique<TableSource>(track(times_from(GUN, 1000, 60), northwards(60, -10, 4))));
  fleet.add("B", std::make_unique<TableSource>(track(times_from(GUN, 1000, 60), northwards(60, -10, 4))));
  // C sails 3 m per row against 4 for A and B.
  fleet.add("C", std::make_unique<TableSource>(track(times_from(GUN, 1000, 60), northwards(60, -10, 3))));
  fleet.context.own_key = "A";
  const auto a = course_values(*fleet.boats[0], fleet.context);
  fleet.context.own_key = "C";
  const auto c = course_values(*fleet.boats[2], fleet.context);
  // From row 5 on, every boat is over the start line: A at 10 m, C at 5 m.
  for (std::size_t row = 5; row < 60; ++row) {
    EXPECT_EQ(a.at("Rank")[row], 1.0) << row;
    EXPECT_EQ(a.at("DistanceToLeader")[row], 0.0) << row;
    EXPECT_EQ(c.at("Rank")[row], 3.0) << row;
    // At row 20 A is at 70 m and C at 50 m, 20 m behind.
    EXPECT_NEAR(c.at("DistanceToLeader")[row], 1.0 * row, 0.01) << row;
  }
}

TEST(FleetChannels, BoatsOutOfReachTakeNoPart) {
  Fleet fleet;
  fleet.add("A", std::make_unique<TableSource>(track(times_from(GUN, 1000, 60), northwards(60, -10, 3))));
  // B sails faster, but its log has a hole of 12 s from row 20.
  auto b_points = northwards(60, -10, 4);
  auto b_times = times_from(GUN, 1000, 60);
  // Removing rows 20 to 31 leaves B with samples at 19 s and 32 s.
  b_points.erase(b_points.begin() + 20, b_points.begin() + 32);
  b_times.erase(b_times.begin() + 20, b_times.begin() + 32);
  fleet.add("B", std::make_unique<TableSource>(track(b_times, b_points)));
  // C's data begins after A's ends.
  auto late = std::make_unique<CountingSource>(track(times_from(GUN + 61000, 1000, 60), northwards(60, -10, 5)));
  const CountingSource& late_ref = *late;
  fleet.add("C", std::move(late));
  fleet.context.own_key = "A";
  const auto a = course_values(*fleet.boats[0], fleet.context);
  EXPECT_EQ(late_ref.reads, 0u) << "a boat whose data lies after this one's is never evaluated";
  for (std::size_t row = 5; row < 60; ++row) {
    // Between 19 s and 32 s B's samples are 13 s apart: too far to interpolate between.
    const bool b_out = row > 19 && row < 32;
    // While B is out of reach, A leads alone: rank 1 at distance 0.
    EXPECT_EQ(a.at("Rank")[row], b_out ? 1.0 : 2.0) << row;
    EXPECT_EQ(a.at("DistanceToLeader")[row] == 0, b_out) << row;
  }
}

}  // namespace
}  // namespace ferrow
