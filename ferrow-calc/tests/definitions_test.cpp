/*
 * Tests the channel definitions that derive values from log rows and a calculation context: UTC
 * and local time, seconds to the start gun, the bow's signed distance from the start line, and
 * rate of turn. Each test builds a definition with a factory from a list of channel names and a
 * TestContext, then evaluates it row by row over a TableSource through the compute helper. A
 * factory returns nothing when the names or context rule the channel out, and a built definition
 * returns nothing for rows it cannot answer. Several tests edit the context after building a
 * definition, and the expected results show that the context is read when each row is computed.
 */
#include "ferrow-calc/definitions.h"

#include "ferrow-calc/calculator.h"
#include "ferrow-calc/tests/fixtures.h"
#include "ferrow-calc/zone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ferrow {
namespace {

using testing::NONE;
using testing::race_event;
using testing::TableSource;
using testing::TestContext;

// 2024-06-01 12:00:00 UTC.
constexpr double JUNE_2024_MS = 1717243200000.0;

// Evaluates the definition's first output at one row; every definition tested here is asked only
// for its first output name.
std::optional<double> compute(const CalcDefinition& definition, const LogDataSource& source, std::size_t row) {
  return definition.compute({source, definition.outputs().front(), row});
}

TEST(TimeChannels, TimeUtcIsTheRowTime) {
  // A negative time, zero and a fractional-free large time show that TimeUTC passes the row time
  // through unchanged, with no rounding or range check.
  TableSource source({-1.5, 0, JUNE_2024_MS});
  TestContext context;
  const auto utc = time_utc_definition({}, context);
  ASSERT_TRUE(utc);
  EXPECT_EQ(utc->outputs(), std::vector<std::string>{"TimeUTC"});
  EXPECT_TRUE(utc->inputs().empty());
  for (std::size_t row = 0; row < source.len(); ++row) EXPECT_EQ(compute(*utc, source, row), source.time_ms(row));
}

TEST(TimeChannels, TimeLocalAddsTheZoneOffsetAtEachInstant) {
  TestContext context;
  // A default TestContext has zone NO_ZONE, and with that the factory gives no definition at all
  // rather than one that yields nothing.
  EXPECT_FALSE(time_local_definition({}, context)) << "no zone, no channel";

  const auto plus_two = zone_id_for_name("Etc/GMT-2");  // POSIX signs: two hours ahead of UTC
  ASSERT_TRUE(plus_two);
  context.zone = *plus_two;
  const auto local = time_local_definition({}, context);
  ASSERT_TRUE(local);
  struct Case {
    double t;
    std::optional<double> expected;
  };
  // Each valued case is t plus 7200000 ms, which is two hours; the nullopt cases show that an
  // instant the date library cannot place yields no value rather than a clamped offset.
  const std::vector<Case> cases = {
      {JUNE_2024_MS, JUNE_2024_MS + 7200000},
      {JUNE_2024_MS + 0.75, JUNE_2024_MS + 0.75 + 7200000},  // added to t itself, fractions kept
      {-1, -1 + 7200000.0},
      {-86400000.0 * 365 * 3000, -86400000.0 * 365 * 3000 + 7200000},
      {9e14, 9e14 + 7200000},  // year 30490: still representable
      {1e15, std::nullopt},    // year 33658: beyond the date library's years
      {-1e15, -1e15 + 7200000},  // year -29718
      {-1.1e15, std::nullopt},   // year -32887
      {1e300, std::nullopt},
  };
  // The channel has no inputs, so the rows carry times only and no columns.
  TableSource source;
  for (const auto& c : cases) source.times().push_back(c.t);
  for (std::size_t row = 0; row < cases.size(); ++row) {
    EXPECT_EQ(compute(*local, source, row), cases[row].expected) << "row " << row;
  }
}

TEST(TimeChannels, TimeLocalFollowsDaylightSavingChanges) {
  TestContext context;
  context.zone = *zone_id_for_name("Europe/Berlin");
  const auto local = time_local_definition({}, context);
  // Summer time began at 2024-03-31 01:00:00 UTC.
  const double change = 1711846800000.0;
  // Row 0, one ms before the change, gets +3600000; row 1, at the change itself, already gets
  // +7200000; row 3 is a winter instant and gets +3600000 again.
  TableSource source({change - 1, change, JUNE_2024_MS, 1704067200000.0});
  EXPECT_EQ(compute(*local, source, 0), change - 1 + 3600000);
  EXPECT_EQ(compute(*local, source, 1), change + 7200000);
  EXPECT_EQ(compute(*local, source, 2), JUNE_2024_MS + 7200000);
  EXPECT_EQ(compute(*local, source, 3), 1704067200000.0 + 3600000);
}

TEST(TimeChannels, UnknownZoneIdGivesNoValues) {
  TestContext context;
  // An id that matches no zone still produces a definition, so the failure only shows up per row.
  context.zone = 65000;
  const auto local = time_local_definition({}, context);
  ASSERT_TRUE(local) << "the factory only tells none from some";
  TableSource source({JUNE_2024_MS});
  EXPECT_EQ(compute(*local, source, 0), std::nullopt);
  EXPECT_EQ(zone_id_for_name("Nowhere/Atlantis"), std::nullopt);
}

TEST(StartChannels, TimeToGunFactoryConditions) {
  TestContext context;
  EXPECT_FALSE(time_to_gun_definition({}, context)) << "no race anywhere";
  // A fixed event whose kind is Training does not count as a race, while a fixed event with no
  // kind or kind Race does.
  context.fixed = race_event(0, std::nullopt, "Training");
  EXPECT_FALSE(time_to_gun_definition({}, context)) << "a fixed training is not a race";
  context.fixed = race_event(0, std::nullopt, std::nullopt);
  EXPECT_TRUE(time_to_gun_definition({}, context));
  context.fixed = race_event(0, std::nullopt, "Race");
  EXPECT_TRUE(time_to_gun_definition({}, context));
  // With a fixed Training event, a Race in the events list is still enough for the factory.
  context.fixed = race_event(0, std::nullopt, "Training");
  context.events.push_back(race_event(0, std::nullopt, "Race"));
  EXPECT_TRUE(time_to_gun_definition({}, context));
}

TEST(StartChannels, TimeToGunCountsSecondsToTheStart) {
  const double start = JUNE_2024_MS;
  TestContext context;
  context.events.push_back(race_event(start, start + 3600000, "Race"));
  // Rows are 10 s before, at and 2.5 s after the start, then 400 s before it, which is outside the
  // window that opens 300 s ahead, and 1 ms past the end; the result is (start - t) / 1000, so row
  // 0 gives 10 and row 2 gives -2.5.
  TableSource source({start - 10000, start, start + 2500, start - 400000, start + 3600001});
  const auto gun = time_to_gun_definition({}, context);
  ASSERT_TRUE(gun);
  EXPECT_EQ(compute(*gun, source, 0), 10.0);
  EXPECT_EQ(compute(*gun, source, 1), 0.0);
  EXPECT_EQ(compute(*gun, source, 2), -2.5);
  EXPECT_EQ(compute(*gun, source, 3), std::nullopt) << "before the race's window";
  EXPECT_EQ(compute(*gun, source, 4), std::nullopt) << "after its end";

  // A fixed race holds for every row, whatever the events say.
  context.fixed = race_event(start + 60000, std::nullopt, "Race");
  // The gun definition was built before fixed was set, yet it now uses the fixed start: (start +
  // 60000 - (start - 400000)) / 1000 = 460 s, even though that row lies outside the event's
  // window.
  EXPECT_EQ(compute(*gun, source, 3), 460.0);
}

// A start line of 400 m running east from (60, 25), and a boat 50 m south of its middle.
struct StartLineFixture {
  Position west{60.0, 25.0};
  // east is computed from west during construction, so west must stay declared before it.
  Position east = destination_point(west, 90, 400);
  double start = JUNE_2024_MS;
  TestContext context;

  // Installs one Race event running from start to start + 1 h with the given course; tests then
  // replace or clear events[0].course.
  explicit StartLineFixture(CalcCourse course) {
    context.events.push_back(race_event(start, start + 3600000, "Race", std::move(course)));
  }
  // The fixture's line as a StartLine element with both ends set.
  CalcCourseElement line() const { return {west, east, CalcElementKind::StartLine}; }
};

TEST(StartChannels, BelowLineIsTheBowsSignedDistanceFromTheFirstStartLine) {
  StartLineFixture f({});
  // The course lists a single mark first and then two start lines with the same ends.
  f.context.events[0].course = CalcCourse{
      {{60.01, 25.0}, std::nullopt, CalcElementKind::Mark}, f.line(), {f.west, f.east, CalcElementKind::StartLine}};
  // Given both plain and bow position names, the definition takes only the bow pair as inputs.
  const std::vector<std::string> names = {"Lat", "Lon", "LatBow", "LonBow"};
  const auto below = below_line_definition(names, f.context);
  ASSERT_TRUE(below);
  EXPECT_EQ(below->inputs(), (std::vector<std::string>{"LatBow", "LonBow"}));

  const Position mid = great_circle_midpoint(f.west, f.east);
  const Position south = destination_point(mid, 180, 50);
  const Position north = destination_point(mid, 0, 20);
  const Position far = destination_point(mid, 180, 1500);
  // Row 2 is 1500 m south of the middle and so well over 1000 m from either end; row 3 has no bow
  // latitude; row 5 is 2 h after the start, past the event's 1 h end.
  TableSource source({f.start - 1000, f.start, f.start + 1000, f.start + 2000, f.start + 3000, f.start + 7200000});
  source.add("LatBow", {south.lat, north.lat, far.lat, NONE, south.lat, south.lat});
  source.add("LonBow", {south.lon, north.lon, far.lon, south.lon, south.lon, south.lon});
  // Distances are in metres and signed: 50 m south gives +50 and 20 m north gives -20.
  EXPECT_NEAR(*compute(*below, source, 0), 50.0, 1e-6) << "south of an eastward line is to its right";
  EXPECT_NEAR(*compute(*below, source, 1), -20.0, 1e-6);
  EXPECT_EQ(compute(*below, source, 2), std::nullopt) << "more than 1000 m from both ends";
  EXPECT_EQ(compute(*below, source, 3), std::nullopt) << "no bow position";
  EXPECT_EQ(compute(*below, source, 5), std::nullopt) << "no race in force";
}

TEST(StartChannels, BelowLineNeedsTheFirstStartElementToBeALine) {
  StartLineFixture f({});
  const Position mid = great_circle_midpoint(f.west, f.east);
  TableSource source({f.start});
  source.add("LatBow", {destination_point(mid, 180, 50).lat}).add("LonBow", {mid.lon});

  // The first start element is a single mark: none, even with a start line later on.
  f.context.events[0].course = CalcCourse{{f.west, std::nullopt, CalcElementKind::StartLine}, f.line()};
  // The definition is built once; the course edits below still change its results because the
  // course is read at compute time.
  auto below = below_line_definition(std::vector<std::string>{"LatBow", "LonBow"}, f.context);
  EXPECT_EQ(compute(*below, source, 0), std::nullopt);
  // A Gate has two ends but is not a start line, so it gives nothing either.
  f.context.events[0].course = CalcCourse{{f.west, f.east, CalcElementKind::Gate}};
  EXPECT_EQ(compute(*below, source, 0), std::nullopt) << "no start line at all";
  f.context.events[0].course.reset();
  EXPECT_EQ(compute(*below, source, 0), std::nullopt) << "no course";
}

TEST(StartChannels, BelowLineNeedsBowPositions) {
  StartLineFixture f({});
  // Both bow channels are required, and channel names compare case-sensitively.
  EXPECT_FALSE(below_line_definition(std::vector<std::string>{"Lat", "Lon"}, f.context));
  EXPECT_FALSE(below_line_definition(std::vector<std::string>{"LatBow", "Lon"}, f.context));
  EXPECT_FALSE(below_line_definition(std::vector<std::string>{"latbow", "lonbow"}, f.context));
  TableSource source({f.start});
  source.add("Lat", {60}).add("Lon", {25});
  // The full calculator, built over a log with only Lat and Lon, leaves out BelowLineCalc.
  const auto calculator = build_channel_calculator(source, f.context);
  EXPECT_FALSE(calculator.has_output("BelowLineCalc"));
}

TEST(TurnChannel, InputChoice) {
  TestContext context;
  // Lower-case cog does not match, and SOG alone is no input; Heading is preferred over COG
  // whatever the order of the names.
  EXPECT_FALSE(rot_definition(std::vector<std::string>{"SOG", "cog"}, context));
  EXPECT_EQ(rot_definition(std::vector<std::string>{"COG"}, context)->inputs(), std::vector<std::string>{"COG"});
  EXPECT_EQ(rot_definition(std::vector<std::string>{"COG", "Heading"}, context)->inputs(),
            std::vector<std::string>{"Heading"});
  EXPECT_EQ(rot_definition(std::vector<std::string>{"Heading", "COG"}, context)->inputs(),
            std::vector<std::string>{"Heading"});
}

TEST(TurnChannel, RateOfTurnPerSecondWrappedAtNorth) {
  TestContext context;
  const auto rot = rot_definition(std::vector<std::string>{"Heading"}, context);
  struct Case {
    const char* what;
    double t0, a0, t1, a1;
    std::optional<double> expected;
  };
  // The rate is the heading change wrapped into [-180, 180) divided by elapsed seconds: 359 to 1
  // over 1 s gives +2, while 0 to 180 wraps to -180; equal times or a missing sample give nothing.
  const std::vector<Case> cases = {
      {"steady turn", 0, 10, 2000, 30, 10.0},
      {"port turn", 0, 30, 500, 20, -20.0},
      {"across north to starboard", 0, 359, 1000, 1, 2.0},
      {"across north to port", 0, 1, 1000, 359, -2.0},
      {"half a turn counts as -180", 0, 0, 1000, 180, -180.0},
      {"just under half a turn", 0, 0, 1000, 179, 179.0},
      {"same time", 1000, 10, 1000, 20, std::nullopt},
      {"missing sample", 0, NONE, 1000, 20, std::nullopt},
  };
  for (const auto& c : cases) {
    TableSource source({c.t0, c.t1});
    source.add("Heading", {c.a0, c.a1});
    // Row 0 has no earlier sample, so it never has a rate.
    EXPECT_EQ(compute(*rot, source, 0), std::nullopt) << c.what << ": row 0";
    const auto got = compute(*rot, source, 1);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    if (c.expected) {
      EXPECT_DOUBLE_EQ(*got, *c.expected) << c.what;
    }
  }
}

}  // namespace
}  // namespace ferrow
