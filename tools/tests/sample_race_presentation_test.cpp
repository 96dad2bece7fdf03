// The presentation model of the sample race, from both formats: calculated channels, loading
// on request, exclusive access for edits, the export copy, and the document probe.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "present/analysis/analysis_model.h"
#include "present/presentation_model.h"
#include "tools/tests/sample_files.h"

namespace {

using present::AnalysisBoat;
using present::AnalysisModel;
using present::PresentationModel;
using test_support::regatta;

class SamplePresentation : public test_support::SampleFilesTest {
 protected:
  // Loads the named sample file through the presentation pipeline with an empty second argument; a
  // failed load is reported with its error text before the value is moved out.
  static PresentationModel load(const char* name) {
    auto model = present::load_presentation_model(file(name), {});
    EXPECT_TRUE(model.ok()) << model.error();
    return std::move(*model);
  }
};

// Every boat gets the start and turn channels, and the course channels, which need a boat that
// crossed the start line.
const std::vector<std::string> kCalculated = {"TimeToGunCalc", "ROT",           "Leg",  "VMC",
                                              "XTE",           "LogAlongCourse", "Rank", "DistanceToLeader"};
// A subset of kCalculated: the channels that need a start-line crossing, each of which must appear
// in every boat's calculable list even though it holds values only after that boat starts.
const std::vector<std::string> kCourse = {"Leg", "VMC", "XTE", "LogAlongCourse", "Rank", "DistanceToLeader"};

// The same checks run on both formats, so any difference between them fails under the file's
// trace.
TEST_F(SamplePresentation, BuildsWithCalculatedColumns) {
  for (const char* name : {"race.tvd3", "race.tvd2"}) {
    SCOPED_TRACE(name);
    const PresentationModel model = load(name);
    const AnalysisModel& analysis = model.analysis;
    ASSERT_EQ(analysis.boat_list().size(), regatta().boats.size());
    // A freshly loaded model is at generation 1; each refresh that changes something adds one, as
    // the request test shows.
    EXPECT_EQ(analysis.generation, 1u);
    // Only the first simulated boat is primary.
    EXPECT_EQ(analysis.primary_boats, (std::vector<std::string>{regatta().boats[0].key}));
    ASSERT_TRUE(model.overlay_source);
    for (const AnalysisBoat& boat : analysis.boat_list()) {
      SCOPED_TRACE(boat.key);
      // The boat's channels list matches the simulator's stored channels alone, so the calculated
      // channels are not counted in it.
      EXPECT_EQ(boat.channels.size(), tools::sim_channel_names().size());
      // boat.index points back into the simulated regatta, so the row count can be checked against
      // that boat's own samples.
      EXPECT_EQ(boat.rows(), regatta().boats[boat.index].times.size());
      EXPECT_FALSE(boat.calc_set.empty());
      for (const std::string& channel : kCourse) {
        EXPECT_NE(std::find(boat.calculable.begin(), boat.calculable.end(), channel), boat.calculable.end()) << channel;
      }
      for (const std::string& channel : kCalculated) {
        // column() finds calculated channels as well as stored ones, and each is as long as the
        // boat's time index.
        const datasource::Column* column = boat.column(channel);
        ASSERT_NE(column, nullptr) << channel;
        EXPECT_EQ(column->size(), boat.rows());
      }
      // Calculated columns are never taken for stored ones.
      for (const auto& [channel, _] : boat.derived) EXPECT_FALSE(boat.columns.has_channel(channel)) << channel;
      // Both UTC and local time channels are set up for every boat.
      EXPECT_TRUE(boat.time_channels.utc && boat.time_channels.local);
    }
    // The race in force a minute after each gun.
    for (size_t k = 0; k < regatta().guns.size(); ++k) {
      // race_number_at gives a zero-based race index: a minute after the second gun it returns 1.
      EXPECT_EQ(present::race_number_at(analysis, regatta().guns[k] + 60), k);
    }
    // Five minutes into race 2 every boat has sailed some way along the course.
    std::set<double> ranks;
    for (const AnalysisBoat& boat : analysis.boat_list()) {
      // LogAlongCourse, sampled 300 s after the second gun, exceeds 200 for every boat.
      EXPECT_GT(present::sample_boat_channel_at(analysis, boat.key, "LogAlongCourse", regatta().guns[1] + 300), 200.0);
      // A missing rank becomes 0 in the set, which then cannot equal {1, 2, 3}.
      ranks.insert(present::sample_boat_channel_at(analysis, boat.key, "Rank", regatta().guns[1] + 300).value_or(0));
    }
    // The three boats hold distinct ranks 1, 2 and 3 at that moment.
    EXPECT_EQ(ranks, (std::set<double>{1, 2, 3}));
    const std::string& second = analysis.boat_list()[1].key;
    // TimeToGunCalc counts down to the first gun, so 60 s before it the value is exactly 60.
    EXPECT_EQ(present::sample_boat_channel_at(analysis, second, "TimeToGunCalc", regatta().guns[0] - 60), 60.0);
  }
}

// The course channels start when a boat crosses the start line: every boat does within 20 s of
// each gun, and the lead changes hands during each race.
TEST_F(SamplePresentation, EveryBoatStartsAndTheLeadChanges) {
  const PresentationModel model = load("race.tvd3");
  const AnalysisModel& analysis = model.analysis;
  const auto& guns = regatta().guns;
  for (std::size_t race = 0; race < guns.size(); ++race) {
    SCOPED_TRACE(race);
    // Each race's window ends at the next gun, or at the regatta's last time for the final race.
    const double end = race + 1 < guns.size() ? guns[race + 1] : regatta().last_time;
    std::set<std::string> leaders;
    for (const AnalysisBoat& boat : analysis.boat_list()) {
      SCOPED_TRACE(boat.key);
      const datasource::ColumnSlice times = boat.time_index();
      const datasource::ColumnSlice leg = boat.column("Leg")->slice();
      const datasource::ColumnSlice rank = boat.column("Rank")->slice();
      std::optional<double> start;
      for (std::size_t row = 0; row < boat.rows(); ++row) {
        // Only rows from a minute before this race's gun up to the window's end count.
        if (times[row] < guns[race] - 60 || times[row] >= end) continue;
        // The start is the first row in the window whose Leg is not NaN, i.e. the first row after
        // the boat crossed the start line.
        if (!start && !std::isnan(leg[row])) start = times[row];
        // Rank 1 is ignored during the first minute after the gun, so only holding the lead later
        // in the race counts.
        if (rank[row] == 1 && times[row] > guns[race] + 60) leaders.insert(boat.key);
      }
      ASSERT_TRUE(start);
      EXPECT_GE(*start, guns[race]);
      EXPECT_LE(*start, guns[race] + 20);
    }
    // At least two different boats led this race at some time.
    EXPECT_GE(leaders.size(), 2u);
  }
}

TEST_F(SamplePresentation, RequestsLoadOnceAndWithoutNeedlessRecalculation) {
  PresentationModel model = load("race.tvd3");
  AnalysisModel& analysis = model.analysis;
  const std::string key = analysis.boat_list()[1].key;
  // Heel is neither calculated nor stored for this boat before the request.
  ASSERT_FALSE(analysis.boat_list()[1].calc_set.contains("Heel"));
  ASSERT_FALSE(analysis.boat_list()[1].columns.has_channel("Heel"));

  present::DerivedRequest request;
  present::request_metric_channels(request, key, {present::Metric::for_channel("Heel")});
  // The address of the Rank data is kept so that a rebuilt column would show up as a changed
  // pointer.
  const auto* rank_before = analysis.boat_list()[1].column("Rank")->slice().data();
  const auto generation = analysis.generation;
  // refresh_derived_channels reports true when it loaded or calculated something, and bumps the
  // generation once.
  EXPECT_TRUE(present::refresh_derived_channels(analysis, request));
  EXPECT_EQ(analysis.generation, generation + 1);
  const AnalysisBoat& boat = analysis.boat_list()[1];
  ASSERT_TRUE(boat.columns.has_channel("Heel"));
  // The same data address shows that Rank was left as it was rather than calculated again.
  EXPECT_EQ(boat.column("Rank")->slice().data(), rank_before);  // not recalculated
  EXPECT_TRUE(present::sample_boat_channel_at(analysis, key, "Heel", regatta().guns[0] + 60).has_value());

  // The same request again does nothing.
  EXPECT_FALSE(present::refresh_derived_channels(analysis, request));
  EXPECT_EQ(analysis.generation, generation + 1);
}

TEST_F(SamplePresentation, EditsNeedTheOnlyHoldOnTheDocument) {
  PresentationModel model = load("race.tvd2");
  // document_mut gives a mutable document only while the model is its one holder.
  ASSERT_NE(model.analysis.document_mut(), nullptr);
  {
    // Copying the document handle adds a holder, so within this scope no edits are possible.
    auto other = model.analysis.document;  // a second holder, such as a running export
    EXPECT_EQ(model.analysis.document_mut(), nullptr);
  }
  // Once the second holder is gone, edits are possible again.
  EXPECT_NE(model.analysis.document_mut(), nullptr);
}

TEST_F(SamplePresentation, ExportCopyHoldsOnlyTheNeededColumns) {
  PresentationModel model = load("race.tvd3");
  const AnalysisModel& analysis = model.analysis;
  const std::string shown = analysis.boat_list()[0].key;
  // The lowercase "sog" still resolves to the stored SOG channel, and the unknown channel is
  // dropped without an error.
  const std::vector<present::Metric> metrics = {present::Metric::for_channel("sog"),  // spelled as the boat does not
                                                present::Metric::for_channel("ROT"),
                                                present::Metric::for_channel("NoSuchChannel")};
  // Only the shown boat's needed columns are copied; the other boats keep just their time index.
  AnalysisModel copy = present::clone_analysis_for_export(analysis, {shown}, metrics);
  // The copy holds no document, so it can neither be edited nor load anything more.
  EXPECT_EQ(copy.document, nullptr);
  EXPECT_EQ(copy.document_mut(), nullptr);
  EXPECT_EQ(copy.races, analysis.races);
  EXPECT_EQ(copy.generation, analysis.generation);
  ASSERT_EQ(copy.boat_list().size(), analysis.boat_list().size());
  for (const AnalysisBoat& boat : copy.boat_list()) {
    SCOPED_TRACE(boat.key);
    std::set<std::string> held;
    for (const auto& [name, _] : boat.columns.columns) held.insert(name);
    for (const auto& [name, _] : boat.derived) held.insert(name);
    if (boat.key == shown) {
      // The shown boat holds the stored SOG and the calculated ROT, under the names the boat uses.
      EXPECT_EQ(held, (std::set<std::string>{"ROT", "SOG"}));
      // Only the stored channel is recorded as requested.
      EXPECT_EQ(boat.requested, (std::set<std::string>{"SOG"}));
      EXPECT_EQ(present::sample_boat_channel_at(copy, boat.key, "SOG", regatta().guns[0] + 60),
                present::sample_boat_channel_at(analysis, boat.key, "SOG", regatta().guns[0] + 60));
    } else {
      EXPECT_TRUE(held.empty());
      EXPECT_TRUE(boat.requested.empty());
    }
    EXPECT_EQ(boat.rows(), analysis.find_boat(boat.key)->rows());  // the time index stays
  }
  // The copy is fixed: it never loads.
  present::DerivedRequest request;
  present::request_metric_channels(request, shown, {present::Metric::for_channel("Heel")});
  // With no document behind it, a refresh on the copy changes nothing and returns false.
  EXPECT_FALSE(present::refresh_derived_channels(copy, request));
}

TEST_F(SamplePresentation, BothFormatsGiveTheSameModel) {
  const PresentationModel a = load("race.tvd3");
  const PresentationModel b = load("race.tvd2");
  // The format flag is the only thing expected to differ between the two models.
  EXPECT_TRUE(a.is_tvd3);
  EXPECT_FALSE(b.is_tvd3);
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.plans, b.plans);
  EXPECT_EQ(a.unresolved, b.unresolved);
  EXPECT_EQ(a.audio_sources, b.audio_sources);
  EXPECT_EQ(a.group_asset_counts, b.group_asset_counts);
  EXPECT_EQ(a.timeline.races, b.timeline.races);
  EXPECT_EQ(a.timeline.legs, b.timeline.legs);
  EXPECT_EQ(a.timeline.maneuvers, b.timeline.maneuvers);
  EXPECT_EQ(a.timeline.comments, b.timeline.comments);
  EXPECT_EQ(a.timeline.data_span, b.timeline.data_span);
  EXPECT_EQ(a.map.boats.size(), b.map.boats.size());
  EXPECT_EQ(a.analysis.channel_names, b.analysis.channel_names);
  EXPECT_EQ(a.analysis.primary_boats, b.analysis.primary_boats);
  ASSERT_EQ(a.analysis.boat_list().size(), b.analysis.boat_list().size());
  for (size_t k = 0; k < a.analysis.boat_list().size(); ++k) {
    const AnalysisBoat& x = a.analysis.boat_list()[k];
    const AnalysisBoat& y = b.analysis.boat_list()[k];
    SCOPED_TRACE(x.key);
    EXPECT_EQ(x.key, y.key);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.color, y.color);
    EXPECT_EQ(x.boat_length, y.boat_length);
    EXPECT_EQ(x.channels, y.channels);
    EXPECT_EQ(x.calculable, y.calculable);
    EXPECT_EQ(x.calc_set, y.calc_set);
    EXPECT_EQ(x.requested, y.requested);
    EXPECT_EQ(x.rows(), y.rows());
    ASSERT_EQ(x.derived.size(), y.derived.size());
    // Channels other than positions are 32-bit in the .tvd3 segments: what is calculated from
    // them agrees closely, not exactly.
    for (const auto& [name, column] : x.derived) {
      ASSERT_TRUE(y.derived.contains(name)) << name;
      const auto p = column.slice(), q = y.derived.at(name).slice();
      size_t differ = 0;
      for (size_t row = 0; row < p.size(); ++row) {
        const bool both_nan = std::isnan(p[row]) && std::isnan(q[row]);
        if (!both_nan && !(std::fabs(p[row] - q[row]) <= 1e-3 * (1 + std::fabs(q[row])))) ++differ;
      }
      // At most one row in a thousand may differ: with 4000 rows that is 4.
      EXPECT_LE(differ, p.size() / 1000) << name;
    }
  }

  auto probe3 = present::probe_document(file("race.tvd3"));
  auto probe2 = present::probe_document(file("race.tvd2"));
  ASSERT_TRUE(probe3.ok() && probe2.ok());
  EXPECT_TRUE(probe3->is_tvd3);
  // The format flag is cleared so that the rest of the probe can be compared as a whole.
  probe3->is_tvd3 = false;
  EXPECT_EQ(*probe3, *probe2);
  EXPECT_EQ(probe2->title, a.title);
  ASSERT_EQ(probe2->boats.size(), 3u);
  // The probe lists each boat's full set of stored channels.
  EXPECT_EQ(probe2->boats[0].channels.size(), tools::sim_channel_names().size());
}

}  // namespace
