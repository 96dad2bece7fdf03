// The bridge to the calculation library: races and course elements as the library's records,
// boat columns as its data source, and the name questions and computations.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/analysis/analysis_boats.h"
#include "present/analysis/calc_bridge.h"
#include "present/tests/analysis/analysis_fixture.h"

namespace {
namespace calc_bridge_test {

using namespace analysis_test;
using Names = std::vector<std::string>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the fixture's time axis into the columns and wraps each channel's values as an owned
// column under its name, so a test can hand a fixture straight to BoatChannelSource.
datasource::BoatColumns columns_of(const BoatFixture& boat_fixture) {
  datasource::BoatColumns out(boat_fixture.times);
  for (const auto& [name, values] : boat_fixture.channels) out.columns.emplace(name, datasource::Column::owned(values));
  return out;
}

// A start that does not parse gives no event and appends nothing to indices, which is why indices
// holds only 1 after the second call. An end that does not parse only leaves end_ms empty. The
// event time is the fixture's gun in seconds times 1000.
TEST(CalcBridge, RacesWithoutAReadableStartGiveNoEvent) {
  std::vector<size_t> indices;
  datasource::Race bad = windward_race("yesterday");
  EXPECT_FALSE(present::race_event_from_race(bad, 0, indices));
  datasource::Race race = windward_race();
  race.end_time = "soon";
  const auto event = present::race_event_from_race(race, 1, indices);
  ASSERT_TRUE(event);
  EXPECT_EQ(indices, std::vector<size_t>{1});
  EXPECT_EQ(event->time_ms, kGun * 1000);
  EXPECT_FALSE(event->end_ms);
  EXPECT_EQ(event->kind, "Race");
  ASSERT_TRUE(event->course);
  EXPECT_EQ(event->course->size(), 2u);
  // Without a course the event still forms; only its course is empty.
  race.course = std::nullopt;
  EXPECT_FALSE(present::race_event_from_race(race, 2, indices)->course);
}

// Kind names match case-sensitively, so mark is rejected, and Buoy is not a kind at all. A missing
// type or a missing first coordinate also gives nothing. The first point comes from the element's
// first coordinate and the second point from its third field.
TEST(CalcBridge, CourseElementsOfKnownKindsWithAFirstCoordinate) {
  using Kind = ferrow::CalcElementKind;
  const datasource::Coordinate a{60, 25}, b{60.1, 25.1};
  const struct {
    std::optional<std::string> type;
    std::optional<datasource::Coordinate> first;
    std::optional<Kind> kind;
  } cases[] = {{"StartLine", a, Kind::StartLine}, {"FinishLine", a, Kind::FinishLine}, {"Gate", a, Kind::Gate},
               {"Mark", a, Kind::Mark},           {"Offset", a, Kind::Offset},         {"mark", a, std::nullopt},
               {"Buoy", a, std::nullopt},         {std::nullopt, a, std::nullopt},    {"Mark", std::nullopt, std::nullopt}};
  std::vector<datasource::CourseElement> elements;
  for (const auto& c : cases) {
    const datasource::CourseElement element{c.type, c.first, b};
    elements.push_back(element);
    const auto converted = present::calc_element_from_course_element(element);
    ASSERT_EQ(converted.has_value(), c.kind.has_value()) << c.type.value_or("(none)");
    if (!converted) continue;
    EXPECT_EQ(converted->kind, *c.kind);
    EXPECT_EQ(converted->first.lat, 60);
    ASSERT_TRUE(converted->second);
    EXPECT_EQ(converted->second->lon, 25.1);
  }
  // convert_course_elements drops the four elements that do not convert and keeps the other five
  // in input order, from StartLine to Offset.
  const auto kept = present::convert_course_elements(elements);
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept.front().kind, Kind::StartLine);
  EXPECT_EQ(kept.back().kind, Kind::Offset);
}

// With one race in the context, Leg counts as calculable. A stored VMC is listed once, not twice,
// and neither TimeUTC nor TimeLocal is offered.
TEST(CalcBridge, NameQuestions) {
  present::AnalysisRaces races;
  races.events.push_back(*present::race_event_from_race(windward_race(), 0, races.race_indices));
  const present::BoatContext context("A", races, false);

  const Names stored = {"COG", "Lat", "Lon", "SOG", "TimeUTC", "VMC"};
  const Names calculable = present::calculable_channels(stored, context);
  EXPECT_EQ(std::count(calculable.begin(), calculable.end(), "VMC"), 1);
  EXPECT_EQ(std::count(calculable.begin(), calculable.end(), "TimeUTC"), 0);
  EXPECT_EQ(std::count(calculable.begin(), calculable.end(), "TimeLocal"), 0);
  EXPECT_EQ(std::count(calculable.begin(), calculable.end(), "Leg"), 1);

  // A lower-case request resolves to the stored spelling, SOG.
  EXPECT_EQ(present::required_stored_channels(stored, {"sog"}, context), std::set<std::string>{"SOG"});
  // The course group's inputs, and an unknown name passed through.
  EXPECT_EQ(present::required_stored_channels(stored, {"Leg", "Unknown"}, context),
            (std::set<std::string>{"COG", "Lat", "Lon", "SOG", "Unknown"}));
  // Each name keeps its own exact-case stored match, so lat and Lat stay apart, and x, which
  // nothing stores, passes through.
  EXPECT_EQ(present::match_stored_channel_names({"lat", "Lat", "x"}, {"Lat", "lat"}), (Names{"Lat", "lat", "x"}));
}

// compute_derived_channels never returns a name from the stored list. It drops a channel that is
// NaN on every row, and it returns nothing for a boat without columns.
TEST(CalcBridge, ComputedChannelsLeaveStoredNamesAndEmptyChannelsOut) {
  present::AnalysisRaces races;
  races.events.push_back(*present::race_event_from_race(windward_race(), 0, races.race_indices));
  const present::RaceTableContext table(races);

  BoatFixture boat = sailing_boat("A", 4);
  boat.channels["VMC"] = std::vector<double>(boat.times.size(), 7.0);
  const datasource::BoatColumns columns = columns_of(boat);
  const Names stored = {"COG", "Heading", "Heel", "Lat", "Lon", "SOG", "VMC"};
  auto computed = present::compute_derived_channels(present::BoatChannelSource(columns), table, stored);
  EXPECT_FALSE(computed.contains("VMC"));
  EXPECT_FALSE(computed.contains("TimeUTC"));
  EXPECT_FALSE(computed.contains("Rank"));  // no own boat: no fleet channels
  ASSERT_TRUE(computed.contains("TimeToGunCalc"));
  // The fixture's first row gives 60 for the time to the gun.
  EXPECT_EQ(computed.at("TimeToGunCalc").front(), 60.0);
  EXPECT_TRUE(computed.contains("Leg"));

  // Named as stored but not in memory: still never calculated in its place.
  datasource::BoatColumns without_vmc = columns;
  without_vmc.columns.erase("VMC");
  computed = present::compute_derived_channels(present::BoatChannelSource(without_vmc), table, stored);
  EXPECT_FALSE(computed.contains("VMC"));

  // No race anywhere in the data: the time to the gun is NaN on every row and left out.
  const present::AnalysisRaces no_races;
  computed = present::compute_derived_channels(present::BoatChannelSource(columns),
                                               present::RaceTableContext(no_races), stored);
  EXPECT_FALSE(computed.contains("TimeToGunCalc"));

  EXPECT_TRUE(present::compute_derived_channels(present::BoatChannelSource(datasource::BoatColumns()), table, stored)
                  .empty());
}

// Stored columns are read first, and a stored NaN is a missing sample: it does not fall back to
// the derived column of the same name. channel_names joins both sets without repeating X, and
// time_ms turns the times of 1 and 2 seconds into 1000 and 2000.
TEST(CalcBridge, SourceReadsStoredColumnsBeforeCalculatedOnes) {
  const BoatFixture boat{"A", {1, 2}, {{"X", {1, kNaN}}}};
  const datasource::BoatColumns columns = columns_of(boat);
  const present::DerivedColumns derived = {{"X", datasource::Column::owned({5, 5})},
                                           {"Y", datasource::Column::owned({3})}};
  const present::BoatChannelSource source(columns, &derived);
  EXPECT_EQ(source.len(), 2u);
  EXPECT_EQ(source.time_ms(1), 2000.0);
  EXPECT_EQ(source.channel_names(), (Names{"X", "Y"}));
  EXPECT_EQ(source.value(0, "X"), 1.0);
  EXPECT_FALSE(source.value(1, "X"));  // NaN: no sample, and no fall-through to the calculated one
  EXPECT_EQ(source.value(0, "Y"), 3.0);
  EXPECT_FALSE(source.value(1, "Y"));  // beyond the column
  EXPECT_FALSE(source.has_channel("Z"));
  // Without the derived pointer, only the stored channels exist.
  EXPECT_FALSE(present::BoatChannelSource(columns).has_channel("Y"));
}

}  // namespace calc_bridge_test
}  // namespace
