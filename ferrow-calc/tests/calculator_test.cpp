/*
 * Tests of the channel calculator and of the two name lists it rests on. available_channel_names
 * appends to the stored names the calculated channels that the context and the stored inputs
 * allow. required_source_channels follows requested names back through calculated inputs to stored
 * ones. Each test pairs a TableSource of row times and columns with a TestContext, whose zone,
 * race event with course, own key and several_boats flag decide which calculated names exist.
 */
#include "ferrow-calc/calculator.h"

#include "ferrow-calc/tests/fixtures.h"
#include "ferrow-calc/zone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ferrow {
namespace {

using testing::race_event;
using testing::TableSource;
using testing::TestContext;
using Names = std::vector<std::string>;

// A context with a zone, a race with a course, and a fleet: every factory creates its definition.
TestContext full_context() {
  TestContext context;
  context.zone = *zone_id_for_name("Etc/GMT-2");
  // A race from 1,000,000 to 2,000,000 ms with a start line and one mark, enough for the course
  // channels.
  context.events.push_back(race_event(1000000, 2000000, "Race",
                                      CalcCourse{{{60, 25}, Position{60, 25.01}, CalcElementKind::StartLine},
                                                 {{60.01, 25}, std::nullopt, CalcElementKind::Mark}}));
  // own_key and several_boats together add Rank and DistanceToLeader, as
  // FleetChannelsNeedAnOwnKeyAndSeveralBoats checks.
  context.own_key = "A";
  context.several_boats = true;
  return context;
}

TEST(ChannelCalculator, ListsStoredNamesThenCalculatedNamesInFactoryOrder) {
  const TestContext context = full_context();
  TableSource source({1000000});
  // The stored names are given in no sorted order, to show that the stored part of the list keeps
  // source order.
  for (const char* name : {"SOG", "LonBow", "Heading", "LatBow", "COG", "Lat", "Lon"}) source.add(name, {1});
  const auto calculator = build_channel_calculator(source, context);
  const Names expected = {"SOG",  "LonBow",         "Heading", "LatBow",          "COG",
                          "Lat",  "Lon",            "TimeUTC", "TimeLocal",       "TimeToGunCalc",
                          "BelowLineCalc", "Leg",   "VMC",     "XTE",             "LogAlongCourse",
                          "Rank", "DistanceToLeader", "ROT"};
  EXPECT_EQ(calculator.available(), expected);
  EXPECT_EQ(available_channel_names(source.channel_names(), context), expected);
  // Index 7 is the first calculated name; only calculated names count as outputs, and stored ones
  // such as SOG do not.
  for (std::size_t k = 7; k < expected.size(); ++k) EXPECT_TRUE(calculator.has_output(expected[k])) << expected[k];
  EXPECT_FALSE(calculator.has_output("SOG"));
}

TEST(ChannelCalculator, StoredChannelsWinOverCalculatedOnes) {
  const TestContext context = full_context();
  TableSource source({0, 1000});
  // ROT and TimeUTC could be calculated, but because they are stored they appear once, at their
  // stored place, and are read from the table: ROT at row 1 is the stored 8.
  source.add("Heading", {10, 20}).add("ROT", {7, 8}).add("TimeUTC", {1, 2});
  const auto calculator = build_channel_calculator(source, context);
  EXPECT_EQ(std::count(calculator.available().begin(), calculator.available().end(), "ROT"), 1);
  EXPECT_EQ(calculator.available()[1], "ROT");
  EXPECT_FALSE(calculator.has_output("ROT"));
  EXPECT_FALSE(calculator.has_output("TimeUTC"));
  EXPECT_EQ(calculator.value_at(1, "ROT"), 8.0);
  EXPECT_EQ(calculator.value_at(0, "TimeUTC"), 1.0);
  // Heading yields no further channels beyond those context-driven names, and without Lat/Lon
  // there are no course channels.
  EXPECT_EQ(available_channel_names(source.channel_names(), context),
            (Names{"Heading", "ROT", "TimeUTC", "TimeLocal", "TimeToGunCalc"}));
}

TEST(ChannelCalculator, AnswersRowsWithinTheSourceOnly) {
  TestContext context;
  TableSource source({5, 6, 7});
  const auto calculator = build_channel_calculator(source, context);
  EXPECT_EQ(calculator.available(), Names{"TimeUTC"});
  EXPECT_EQ(calculator.value_at(2, "TimeUTC"), 7.0);
  // A row past the three in the source gives no value rather than an error.
  EXPECT_EQ(calculator.value_at(3, "TimeUTC"), std::nullopt);
  EXPECT_EQ(calculator.values("TimeUTC"), (std::vector<double>{5, 6, 7}));
  // An unknown name still gives one NaN per row.
  const auto unknown = calculator.values("Nothing");
  ASSERT_EQ(unknown.size(), 3u);
  for (double v : unknown) EXPECT_TRUE(std::isnan(v));
}

TEST(ChannelCalculator, ValuesWriteMissingSamplesAsNaN) {
  TestContext context;
  TableSource source({0, 1000, 2000});
  // With the middle COG missing, no row gets a ROT here, and the gap in COG itself reads as NaN.
  source.add("COG", {10, testing::NONE, 30});
  const auto calculator = build_channel_calculator(source, context);
  const auto rot = calculator.values("ROT");
  EXPECT_TRUE(std::isnan(rot[0]));
  EXPECT_TRUE(std::isnan(rot[1]));
  EXPECT_TRUE(std::isnan(rot[2]));
  const auto cog = calculator.values("COG");
  EXPECT_EQ(cog[0], 10.0);
  EXPECT_TRUE(std::isnan(cog[1]));
}

TEST(AvailableChannelNames, BareContext) {
  TestContext context;
  EXPECT_EQ(available_channel_names({}, context), Names{"TimeUTC"});
  // In a bare context COG alone is enough to add ROT, and TimeUTC is always present.
  EXPECT_EQ(available_channel_names(Names{"TimeUTC", "COG"}, context), (Names{"TimeUTC", "COG", "ROT"}));
}

TEST(AvailableChannelNames, FleetChannelsNeedAnOwnKeyAndSeveralBoats) {
  TestContext context = full_context();
  const Names stored = {"Lat", "Lon"};
  EXPECT_EQ(available_channel_names(stored, context),
            (Names{"Lat", "Lon", "TimeUTC", "TimeLocal", "TimeToGunCalc", "Leg", "XTE", "LogAlongCourse", "Rank",
                   "DistanceToLeader"}));
  // Without an own key, only Rank and DistanceToLeader drop out.
  context.own_key.reset();
  EXPECT_EQ(available_channel_names(stored, context),
            (Names{"Lat", "Lon", "TimeUTC", "TimeLocal", "TimeToGunCalc", "Leg", "XTE", "LogAlongCourse"}));
  context.own_key = "A";
  // several_boats false drops the same two names.
  context.several_boats = false;
  EXPECT_EQ(available_channel_names(stored, context).back(), "LogAlongCourse");
}

TEST(RequiredSourceChannels, FollowsInputsDownToStoredNames) {
  const TestContext context = full_context();
  const Names stored = {"COG", "Heading"};
  using Set = std::set<std::string>;
  // std::nullopt asks for every stored name.
  EXPECT_EQ(required_source_channels(std::nullopt, stored, context), (Set{"COG", "Heading"}));
  // With both Heading and COG stored, ROT is traced to Heading only.
  EXPECT_EQ(required_source_channels(Names{"ROT"}, stored, context), Set{"Heading"});
  // A name with no producer is returned as itself, so the caller still asks the source for it.
  EXPECT_EQ(required_source_channels(Names{"Mystery"}, stored, context), Set{"Mystery"});
  // TimeUTC needs no stored channel, and an empty request needs nothing.
  EXPECT_EQ(required_source_channels(Names{"TimeUTC"}, stored, context), Set{});
  EXPECT_EQ(required_source_channels(Names{}, stored, context), Set{});
  EXPECT_EQ(required_source_channels(Names{"ROT", "COG"}, stored, context), (Set{"COG", "Heading"}));

  const Names positions = {"Lat", "Lon", "LatBow", "LonBow", "COG", "SOG"};
  // VMC reads the bow pair with COG and SOG, not Lat/Lon.
  EXPECT_EQ(required_source_channels(Names{"VMC"}, positions, context), (Set{"COG", "LatBow", "LonBow", "SOG"}));
  EXPECT_EQ(required_source_channels(Names{"Rank", "BelowLineCalc"}, positions, context),
            (Set{"COG", "LatBow", "LonBow", "SOG"}));
  // Without COG and SOG the course group reads positions only, and VMC has no producer.
  EXPECT_EQ(required_source_channels(Names{"XTE", "VMC"}, Names{"Lat", "Lon"}, context), (Set{"Lat", "Lon", "VMC"}));
  // A stored name counts as stored even when it could be calculated.
  EXPECT_EQ(required_source_channels(Names{"ROT"}, Names{"ROT", "Heading"}, context), Set{"ROT"});
}

}  // namespace
}  // namespace ferrow
