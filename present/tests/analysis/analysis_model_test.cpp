// The analysis model: boat records, the race table, lookups, exclusive document access, and
// the loading and recalculation of channels on request.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "present/analysis/analysis_boats.h"
#include "present/analysis/analysis_model.h"
#include "present/tests/analysis/analysis_fixture.h"

namespace {

using namespace analysis_test;
using present::AnalysisBoat;
using present::AnalysisModel;
using present::DerivedRequest;

// Used below as a missing sample in a column, as a boat length and as a sample time, each of which
// must be rejected.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A document with races but no boats loads nothing, so the generation stays at 0 and no metric can
// be found.
TEST(AnalysisModel, DocumentWithoutBoats) {
  AnalysisModel model = present::build_analysis(make_document({}, {windward_race()}));
  EXPECT_TRUE(model.primary_boats.empty());
  EXPECT_TRUE(model.boat_list().empty());
  EXPECT_TRUE(model.boat_caches.empty());
  EXPECT_TRUE(model.channel_names.empty());
  EXPECT_EQ(model.generation, 0u);
  EXPECT_FALSE(present::any_boat_has_metric(model, present::Metric::for_channel("SOG")));
}

TEST(AnalysisModel, PrimaryBoatIsTheMainBoatByExactKey) {
  const std::vector<BoatFixture> boats = {sailing_boat("A", 4), sailing_boat("B", 5)};
  const struct {
    std::optional<std::string> main;
    std::string primary;
  } cases[] = {{std::nullopt, "A"}, {"B", "B"}, {"b", "A"}, {"Z", "A"}};
  for (const auto& c : cases) {
    const AnalysisModel model = present::build_analysis(make_document(boats, {}, c.main));
    EXPECT_EQ(model.primary_boats, std::vector<std::string>{c.primary}) << c.main.value_or("(none)");
  }
}

TEST(AnalysisModel, BoatRecords) {
  BoatFixture unnamed = sailing_boat("A", 4);
  unnamed.name = std::nullopt;
  std::vector<BoatFixture> boats = {unnamed};
  // Keys are built from the current count, giving L1..L5; the lengths 0, negative, infinite and
  // NaN must all read as none.
  for (double length : {0.0, -3.0, std::numeric_limits<double>::infinity(), kNaN, 6.5}) {
    BoatFixture boat = sailing_boat("L" + std::to_string(boats.size()), 4);
    boat.boat_length = length;
    boats.push_back(boat);
  }
  const AnalysisModel model = present::build_analysis(make_document(boats, {windward_race()}));
  ASSERT_EQ(model.boat_list().size(), 6u);
  // A boat without a name is listed as "?".
  EXPECT_EQ(model.boat_list()[0].name, "?");
  for (size_t k = 1; k < 5; ++k) EXPECT_FALSE(model.boat_list()[k].boat_length) << k;
  EXPECT_EQ(model.boat_list()[5].boat_length, 6.5);
  EXPECT_EQ(model.boat_list()[5].index, 5u);

  const AnalysisBoat& boat = model.boat_list()[0];
  // The stored channels appear in the fixture's std::map order.
  EXPECT_EQ(boat.channels, (std::vector<std::string>{"COG", "Heading", "Heel", "Lat", "Lon", "SOG"}));
  // The stored channels first, then what can be calculated; never the clock channels.
  EXPECT_EQ(boat.calculable,
            (std::vector<std::string>{"COG", "Heading", "Heel", "Lat", "Lon", "SOG", "TimeToGunCalc", "Leg", "VMC",
                                      "XTE", "LogAlongCourse", "Rank", "DistanceToLeader", "ROT"}));
  EXPECT_TRUE(boat.time_channels.utc && boat.time_channels.local);
  // Only the stored channels that feed a calculation are in the calc set, so Heel is neither
  // requested nor loaded by the build.
  EXPECT_EQ(boat.calc_set, (std::set<std::string>{"COG", "Heading", "Lat", "Lon", "SOG"}));
  EXPECT_EQ(boat.requested, boat.calc_set);  // the build loaded every input
  EXPECT_FALSE(boat.columns.has_channel("Heel"));
  // A build that loads channels counts as one generation.
  EXPECT_EQ(model.generation, 1u);
  EXPECT_EQ(*present::channel_names_of_boat(model, "A"), boat.calculable);
  // Boat lookup is by exact key, whereas the metric lookup below folds case.
  EXPECT_FALSE(present::channel_names_of_boat(model, "a"));
  EXPECT_TRUE(present::any_boat_has_metric(model, present::Metric::for_channel("vmc")));
}

TEST(AnalysisModel, RaceNumbersCountEveryDocumentRace) {
  datasource::Race later = windward_race("2024-06-01T14:00:00Z");
  later.end_time = std::nullopt;
  const AnalysisModel model = present::build_analysis(
      make_document({sailing_boat("A", 4)}, {windward_race(std::nullopt), windward_race(), later}));
  // The race without a start gives no event but keeps its place, so the events point at document
  // races 1 and 2 and the numbers returned match those places. The later race still counts without
  // an end time, and one hour before the gun falls in no race.
  ASSERT_EQ(model.races->events.size(), 2u);
  EXPECT_EQ(model.races->race_indices, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(present::race_number_at(model, kGun - 240), 1u);  // four minutes before the gun
  EXPECT_EQ(present::race_number_at(model, kGun + 1800), 1u);
  EXPECT_EQ(present::race_number_at(model, kGun + 7200 - 240), 2u);
  EXPECT_FALSE(present::race_number_at(model, kGun - 3600));
  // The zone comes from the fixture's event time zone.
  EXPECT_NE(model.races->time_zone, ferrow::NO_ZONE);
}

TEST(AnalysisModel, DocumentAccessNeedsTheOnlyHold) {
  AnalysisModel model = present::build_analysis(make_document({sailing_boat("A", 4)}));
  // Mutable access is given only while this model holds the sole reference to the document. A copy
  // of the pointer removes it and releasing the copy restores it; an export clone shares the
  // document, so it gets none.
  EXPECT_NE(model.document_mut(), nullptr);
  auto other = model.document;
  EXPECT_EQ(model.document_mut(), nullptr);
  other.reset();
  EXPECT_EQ(model.document_mut(), model.document.get());
  EXPECT_EQ(present::clone_analysis_for_export(model, {"A"}, {}).document_mut(), nullptr);
}

TEST(AnalysisModel, SampleAndHoldLookups) {
  BoatFixture boat{"A", {100, 101, 102, 103}, {{"V", {1, 2, kNaN, 4}}}};
  const AnalysisModel model = present::build_analysis(make_document({boat}));
  DerivedRequest request;
  present::request_set_for_boat(request, "A").insert("V");
  // The copy is loaded so that the original stays unloaded for the check on "V" there.
  AnalysisModel loaded = model;
  ASSERT_TRUE(present::refresh_derived_channels(loaded, request));
  const struct {
    double t;
    std::optional<double> value;
  } cases[] = {{99.9, std::nullopt}, {100, 1.0}, {100.5, 1.0}, {101, 2.0}, {102.5, std::nullopt}, {103, 4.0},
               {1e9, 4.0}, {kNaN, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(present::sample_boat_channel_at(loaded, "A", "V", c.t), c.value) << c.t;
  // Channel and boat names must match exactly here.
  EXPECT_FALSE(present::sample_boat_channel_at(loaded, "A", "v", 101));
  EXPECT_FALSE(present::sample_boat_channel_at(loaded, "B", "V", 101));
  EXPECT_FALSE(present::sample_boat_channel_at(model, "A", "V", 101));  // not loaded there

  const present::Metric metric = present::Metric::for_channel("v");
  // The metric "v" resolves case-insensitively. Rows 101, 102 and 103 lie in [100.5, 103], so
  // there are three times, while the collected values skip the NaN and give {2, 4}.
  auto window = present::boat_metric_window(loaded, "A", metric, 100.5, 103);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->times.size(), 3u);
  EXPECT_EQ(window->times[0], 101);
  EXPECT_EQ(present::collect_channel_values(loaded, "A", metric, 100.5, 103), (std::vector<double>{2, 4}));
  // A reversed range yields an empty window rather than none; an unknown channel yields none.
  window = present::boat_metric_window(loaded, "A", metric, 102, 101);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->times.empty() && window->values.empty());
  EXPECT_FALSE(present::boat_metric_window(loaded, "A", present::Metric::for_channel("W"), 0, 1e9));
}

TEST(DerivedRefresh, RepeatedAndSatisfiedRequestsChangeNothing) {
  AnalysisModel model = present::build_analysis(make_document({sailing_boat("A", 4)}, {windward_race()}));
  const DerivedRequest built = model.requested;
  // A request the build already satisfied returns false.
  EXPECT_FALSE(present::refresh_derived_channels(model, built));

  DerivedRequest request;
  present::request_metric_channels(request, "A", {present::Metric::for_channel("VMC")});
  present::request_metric_channels(request, "Nobody", {present::Metric::for_channel("SOG")});
  // Requests for a boat key absent from the document are ignored, yet the request is still stored
  // and the generation stays at 1.
  EXPECT_FALSE(present::refresh_derived_channels(model, request));  // VMC's inputs are in already
  EXPECT_EQ(model.generation, 1u);
  EXPECT_EQ(model.requested, request);
}

TEST(DerivedRefresh, BoatWithoutCalculatedInputsLoadsItsTimeIndex) {
  BoatFixture boat{"A", {100, 101}, {{"Heel", {1, 2}}}};
  AnalysisModel model = present::build_analysis(make_document({boat}));
  EXPECT_EQ(model.generation, 1u);
  // With no calculation inputs, the build still loads the row times, giving two rows and no
  // columns.
  EXPECT_EQ(model.boat_list()[0].rows(), 2u);
  EXPECT_TRUE(model.boat_list()[0].columns.columns.empty());
}

// A boat whose stored channels feed no calculated channel still gets those that need only its
// rows and the races: the build computes every channel the boat offers.
TEST(DerivedRefresh, CalculatedChannelsWithoutStoredInputsAreComputedByTheBuild) {
  BoatFixture boat{"A", {kGun - 60, kGun - 30, kGun}, {{"Heel", {1, 2, 3}}}};
  const AnalysisModel model = present::build_analysis(make_document({boat}, {windward_race()}));
  const AnalysisBoat& built = model.boat_list()[0];
  EXPECT_TRUE(built.calc_set.empty());
  ASSERT_NE(std::find(built.calculable.begin(), built.calculable.end(), "TimeToGunCalc"), built.calculable.end());
  // The values are seconds to the gun, 60 and 30, computed from the rows and the race alone.
  EXPECT_EQ(present::sample_boat_channel_at(model, "A", "TimeToGunCalc", kGun - 60), 60.0);
  EXPECT_EQ(present::sample_boat_channel_at(model, "A", "TimeToGunCalc", kGun - 30), 30.0);
  EXPECT_EQ(model.generation, 1u);
}

TEST(DerivedRefresh, ChannelOutsideTheInputsLoadsWithoutRecalculation) {
  AnalysisModel model = present::build_analysis(make_document({sailing_boat("A", 4)}, {windward_race()}));
  AnalysisModel earlier = model;  // shares the boat list
  // The Leg column's buffer address shows whether the refresh recalculated anything.
  const void* leg = model.boat_list()[0].column("Leg")->slice().data();
  DerivedRequest request = model.requested;
  present::request_metric_channels(request, "A", {present::Metric::for_channel("heel")});
  // Heel is outside the calculation inputs, so loading it raises the generation to 2 and leaves
  // Leg's buffer in place.
  EXPECT_TRUE(present::refresh_derived_channels(model, request));
  EXPECT_EQ(model.generation, 2u);
  const AnalysisBoat& boat = model.boat_list()[0];
  EXPECT_TRUE(boat.columns.has_channel("Heel"));
  EXPECT_EQ(boat.column("Leg")->slice().data(), leg);
  // The earlier holder of the list keeps its boats unchanged.
  EXPECT_NE(earlier.boats, model.boats);
  EXPECT_FALSE(earlier.boat_list()[0].columns.has_channel("Heel"));
}

// A boat's fleet channels follow boats whose data comes in later: a recalculation starts
// from the stored columns, so earlier results are replaced rather than kept as if stored.
TEST(DerivedRefresh, RecalculationRefreshesEarlierResults) {
  auto doc = make_document({sailing_boat("A", 4), sailing_boat("B", 5)}, {windward_race()});
  // The model is assembled by hand, so no channel is loaded yet; boat_caches needs one entry per
  // boat.
  AnalysisModel model;
  model.races = present::build_analysis_races(doc->document);
  *model.boats = present::build_analysis_boats(*doc, *model.races);
  model.boat_caches.resize(2);
  model.document = doc;
  const auto inputs = [&](size_t k) { return model.boat_list()[k].calc_set; };

  DerivedRequest request{{"A", inputs(0)}};
  ASSERT_TRUE(present::refresh_derived_channels(model, request));
  // Only A was requested, so B has no rows and A ranks first alone.
  EXPECT_EQ(model.boat_list()[1].rows(), 0u);
  const double t = kGun + 120;
  EXPECT_EQ(present::sample_boat_channel_at(model, "A", "Rank", t), 1.0);  // alone so far

  request["B"] = inputs(1);
  // Both boats start 30 m south of the line, and B is 1 m/s faster, so after 120 s it leads by
  // about 120 m.
  ASSERT_TRUE(present::refresh_derived_channels(model, request));
  EXPECT_EQ(present::sample_boat_channel_at(model, "A", "Rank", t), 2.0);  // B is faster
  EXPECT_EQ(present::sample_boat_channel_at(model, "B", "Rank", t), 1.0);
  const auto behind = present::sample_boat_channel_at(model, "A", "DistanceToLeader", t);
  ASSERT_TRUE(behind);
  EXPECT_NEAR(*behind, 120.0, 2.0);  // 1 m/s slower for 120 s
  for (const AnalysisBoat& boat : model.boat_list()) {
    // Derived channels are never merged into a boat's stored columns, which is how each
    // recalculation can start from the stored data.
    for (const auto& [name, _] : boat.derived) EXPECT_FALSE(boat.columns.has_channel(name)) << name;
  }
}

TEST(AnalysisExport, CopyWithoutBoatsHoldsNoChannels) {
  const AnalysisModel model = present::build_analysis(make_document({sailing_boat("A", 4)}, {windward_race()}));
  // With no boat keys, the clone keeps each boat's calculable list but carries no columns,
  // requests or derived channels, and it keeps one cache per boat.
  const AnalysisModel copy = present::clone_analysis_for_export(model, {}, {present::Metric::for_channel("SOG")});
  ASSERT_EQ(copy.boat_list().size(), 1u);
  const AnalysisBoat& boat = copy.boat_list()[0];
  EXPECT_TRUE(boat.requested.empty());
  EXPECT_TRUE(boat.derived.empty());
  EXPECT_TRUE(boat.columns.columns.empty());
  EXPECT_EQ(boat.calculable, model.boat_list()[0].calculable);
  EXPECT_EQ(copy.boat_caches.size(), 1u);
  EXPECT_TRUE(copy.requested.empty());
}

}  // namespace
