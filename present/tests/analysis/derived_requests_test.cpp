/*
 * Checks which channels each boat is asked to derive for the panes on screen, which speed feeds
 * the wind calculation, and how default metrics reach panes. derived_metric_requests takes pairs
 * of a layout and an optional boat selection, the document's boat keys and the model, and returns
 * a channel set per boat key. The helpers build a model from keys with their calculable channels,
 * a metric set shown the same before and after the gun, and a single map pane whose overlay shows
 * Heel.
 */
#include "present/analysis/derived_requests.h"

#include <gtest/gtest.h>

namespace {
namespace derived_requests_test {

using present::DerivedRequest;
using present::Layout;
using present::MapColorMode;
using present::MapMode;
using present::Metric;
using present::MetricSet;
using present::PaneKind;
using present::SplitDir;
using Names = std::set<std::string>;
using Keys = std::vector<std::string>;

// Each boat carries only its key and its calculable list; nothing else in the model is filled.
present::AnalysisModel analysis_with(const std::vector<std::pair<std::string, Keys>>& boats) {
  present::AnalysisModel model;
  for (const auto& [key, channels] : boats) {
    present::AnalysisBoat boat;
    boat.key = key;
    boat.calculable = channels;
    model.boats->push_back(std::move(boat));
  }
  return model;
}

MetricSet showing(const Keys& channels) {
  MetricSet set;
  for (const std::string& channel : channels) set.before_gun.push_back(Metric::for_channel(channel));
  set.after_gun = set.before_gun;
  return set;
}

// Heel is the overlay's only metric, so it appears in a request exactly when the overlay is shown.
Layout map_layout(MapMode mode, MapColorMode colours, bool overlay) {
  Layout layout = Layout::single_pane(PaneKind::Map);
  present::PaneState& pane = *layout.root.leaf();
  pane.map_mode = mode;
  pane.map_color_mode = colours;
  pane.show_overlay = overlay;
  pane.metrics = showing({"Heel"});
  return layout;
}

// Both boats get the chart's channel and TWD, even though neither lists any calculable channel.
TEST(DerivedRequests, ChartPaneAsksItsChannelsAndTheWindForEveryShownBoat) {
  const auto analysis = analysis_with({{"a", {}}, {"b", {}}});
  Layout layout = Layout::single_pane(PaneKind::Chart);
  layout.root.leaf()->metrics = showing({"BoatSpeed"});
  const Keys boats{"a", "b"};
  EXPECT_EQ(present::derived_metric_requests({{&layout, &boats}}, boats, analysis),
            (DerivedRequest{{"a", {"BoatSpeed", "TWD"}}, {"b", {"BoatSpeed", "TWD"}}}));
}

TEST(DerivedRequests, MapModesAskWhatTheirColouringReads) {
  const auto analysis = analysis_with({{"a", {"SOG", "VMG", "TWA"}}});
  const Keys boats{"a"};
  struct Case {
    MapMode mode;
    MapColorMode colours;
    bool overlay;
    Names wanted;
  };
  const Case cases[] = {
      // A hidden overlay asks no metrics, but the wind mode still needs the wind angles.
      {MapMode::Wind, MapColorMode::PortStbd, false, {"TWD", "TWA", "TWA_Abs", "SOG"}},
      {MapMode::Tactical, MapColorMode::PortStbd, false, {"TWD", "SOG"}},
      {MapMode::Tactical, MapColorMode::Lifts, false, {"TWD", "SOG", "TWA"}},
      {MapMode::Perf, MapColorMode::PortStbd, false, {"TWD", "VMG"}},
      {MapMode::Tails, MapColorMode::Lifts, true, {"TWD", "Heel"}},
  };
  for (const Case& c : cases) {
    Layout layout = map_layout(c.mode, c.colours, c.overlay);
    // Only the performance mode reads map_metric, and Vmg makes it ask for VMG.
    if (c.mode == MapMode::Perf) layout.root.leaf()->map_metric = present::PerformanceMetric::Vmg;
    EXPECT_EQ(present::derived_metric_requests({{&layout, &boats}}, boats, analysis), (DerivedRequest{{"a", c.wanted}}))
        << static_cast<int>(c.mode);
  }
}

// An empty selection asks for no channels, yet each document boat still gets an entry, including
// b, which the model lacks.
TEST(DerivedRequests, EmptySelectionAsksNothingButTheDocumentsBoatsGetEntries) {
  const auto analysis = analysis_with({{"a", {"SOG"}}});
  Layout layout = map_layout(MapMode::Wind, MapColorMode::Lifts, true);
  const Keys none;
  const Keys document{"a", "b"};
  EXPECT_EQ(present::derived_metric_requests({{&layout, &none}}, document, analysis),
            (DerivedRequest{{"a", {}}, {"b", {}}}));
  // A window without a selection of its own shows the document's boats.
  EXPECT_EQ(present::derived_metric_requests({{&layout, nullptr}}, {"a"}, analysis),
            (DerivedRequest{{"a", {"Heel", "TWD", "TWA", "TWA_Abs", "SOG"}}}));
}

// BoatSpeed wins over SOG although SOG comes first in the boat's list. A boat with no speed
// channel, or a key the model lacks, gives nothing.
TEST(DerivedRequests, WindInputsTakeTheFirstOfferedSpeed) {
  EXPECT_EQ(present::gather_wind_inputs(analysis_with({{"a", {"SOG", "BoatSpeed"}}}), "a")->channels,
            Keys{"BoatSpeed"});
  EXPECT_FALSE(present::gather_wind_inputs(analysis_with({{"a", {"Heel"}}}), "a"));
  EXPECT_FALSE(present::gather_wind_inputs(analysis_with({{"a", {"TWS"}}}), "b"));
}

// push_default_metrics copies the new chart default into the chart pane and marks it auto_preset,
// while the number pane keeps MetricSet::default_pane().
TEST(DerivedRequests, DefaultsReachOnlyPanesThatFollowThem) {
  Layout layout = Layout::single_pane(PaneKind::Chart);
  const auto number = layout.split_pane(layout.root.leaf()->id, SplitDir::H);
  ASSERT_TRUE(layout.set_content(*number, PaneKind::Number));
  const MetricSet chart_default = showing({"Heel"});
  present::push_default_metrics(layout, std::nullopt, chart_default);
  const std::vector<present::PaneEntry> panes = layout.leaves();
  EXPECT_EQ(layout.leaf(panes[0].pane)->metrics.before_gun, chart_default.before_gun);
  EXPECT_TRUE(layout.leaf(panes[0].pane)->metrics.auto_preset);
  EXPECT_EQ(layout.leaf(panes[1].pane)->metrics, MetricSet::default_pane());

  // A pane with metrics of its own keeps them.
  present::PaneState& edited = *layout.leaf(panes[1].pane);
  edited.metrics = showing({"SOG"});
  edited.metrics.auto_preset = false;
  // The second call also passes the previous default; the pane with auto_preset cleared keeps its
  // SOG set.
  present::push_default_metrics(layout, chart_default, chart_default);
  EXPECT_EQ(layout.leaf(panes[1].pane)->metrics.before_gun, showing({"SOG"}).before_gun);
}

}  // namespace derived_requests_test
}  // namespace
