// The walks over a window's panes that other parts of the program ask for.

#include <gtest/gtest.h>

#include "tavio/app/core/pane_collection.h"

namespace tavio {
namespace {

using present::Layout;
using present::PaneContent;
using present::PaneKind;

// One chart pane split off a media pane: ids of the two leaves in order.
Layout media_and_chart(std::uint64_t& media, std::uint64_t& chart) {
  Layout layout = Layout::single_pane(PaneContent::media("bow"));
  media = layout.leaves()[0].pane;
  chart = *layout.split_pane(media, present::SplitDir::H);
  layout.set_content(chart, PaneContent(PaneKind::Chart));
  return layout;
}

TEST(PaneCollection, LeafMetricSetsAndPanesNotInTheLayout) {
  std::uint64_t media = 0;
  std::uint64_t chart = 0;
  const Layout layout = media_and_chart(media, chart);
  const std::vector<LeafMetrics> leaves =
      collect_leaf_metric_sets({{chart, ImVec2(0, 0), ImVec2(10, 10)}, {999, ImVec2(1, 2), ImVec2(3, 4)}}, layout);
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[0].pane, chart);
  EXPECT_EQ(leaves[0].content, PaneContent(PaneKind::Chart));
  EXPECT_EQ(leaves[0].metrics, layout.leaf(chart)->metrics);
  // An id the layout does not hold: no content, the default pane set, its rectangle kept.
  EXPECT_EQ(leaves[1].content, std::nullopt);
  EXPECT_EQ(leaves[1].metrics, present::MetricSet::default_pane());
  EXPECT_EQ(leaves[1].max.y, 4.0f);
}

TEST(PaneCollection, FindsPanesShowingMediaAndContinues) {
  const std::vector<present::PaneEntry> panes = {{1, PaneContent::media("bow")},
                                                 {2, PaneContent(PaneKind::Map)},
                                                 {3, PaneContent::media("stern")},
                                                 {4, PaneContent::media("bow")}};
  std::size_t at = 0;
  EXPECT_EQ(find_pane_showing_media(panes, "bow", at), 1u);
  EXPECT_EQ(at, 1u);
  EXPECT_EQ(find_pane_showing_media(panes, "bow", at), 4u);
  EXPECT_EQ(find_pane_showing_media(panes, "bow", at), std::nullopt);
  at = 0;
  EXPECT_EQ(find_pane_showing_media(panes, "Bow", at), std::nullopt);
}

TEST(PaneCollection, WindowLayoutsForALoadedDocument) {
  const std::vector<present::MediaRef> media = {{"bow", "Bow"}, {"stern", "Stern"}};
  std::uint64_t media_pane = 0;
  std::uint64_t chart_pane = 0;
  PersistedWindow chart_window;
  chart_window.layout = media_and_chart(media_pane, chart_pane).to_persisted(media);
  // A remembered layout of empty panes only.
  PersistedWindow empty_window;
  empty_window.layout = Layout::single_pane(PaneContent{}).to_persisted(media);
  std::map<platform::WindowId, DocumentWindow> windows;
  windows[11];
  windows[12].minimised = true;
  windows[13];

  // Window 11 takes remembered entry 1, 12 entry 2; 13 has none; 99 is not a window.
  const std::vector<WindowLayoutChoice> choices =
      window_layouts_for_document({11, 99, 12, 13}, {PersistedWindow{}, chart_window, empty_window}, 1, media, windows);
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].window, 11u);
  EXPECT_EQ(choices[0].layout.leaves().size(), 2u);
  EXPECT_EQ(choices[0].layout.leaves()[0].content, PaneContent::media("bow"));
  EXPECT_FALSE(choices[0].minimised);
  // Entry k counts the ids passed, the skipped one included: 12 is the third id, entry 3 is
  // past the remembered list, so it gets the default layout for the media.
  EXPECT_EQ(choices[1].window, 12u);
  EXPECT_TRUE(choices[1].minimised);
  EXPECT_EQ(choices[1].layout.leaves(), Layout::or_map_when_all_empty(Layout::default_for_media({"bow", "stern"})).leaves());
  EXPECT_EQ(choices[2].window, 13u);

  // Only empty panes remembered: one map pane.
  const auto empty = window_layouts_for_document({11}, {empty_window}, 0, media, windows);
  ASSERT_EQ(empty.size(), 1u);
  ASSERT_EQ(empty[0].layout.leaves().size(), 1u);
  EXPECT_EQ(empty[0].layout.leaves()[0].content, PaneContent(PaneKind::Map));
}

}  // namespace
}  // namespace tavio
