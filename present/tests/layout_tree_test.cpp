/*
 * Exercises the Layout tree operations: splitting and closing panes, changing and swapping
 * content, split ratios, time windows, the per-pane option setters and getters, the 360 view, leaf
 * listing and id lookup. Table tests copy a before layout, apply one operation and compare the
 * whole layout afterwards, so any side effect on other nodes or on next_id shows up. Setters
 * return false and getters give an empty result when an id names a split or nothing. customised()
 * builds a pane with every setting off its default, which shows whether an operation keeps
 * settings or resets them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "present/layout/layout.h"
#include "present/tests/layout_test_support.h"

namespace present {
namespace {

using namespace testing_support;

// A pane whose settings all differ from the defaults, to see them survive operations.
PaneState customised(std::uint64_t id, PaneContent content) {
  PaneState p(id, std::move(content));
  // With auto_preset off, content changes must leave the metrics alone, which LayoutSetContent and
  // LayoutSwapContents rely on.
  p.metrics.auto_preset = false;
  p.metrics.before_gun = {Metric::for_channel("Depth")};
  p.view360 = View360{12, -3, 75, HorizonMode::Camera};
  p.fit = PaneFit::Fill;
  p.map_tail = TimeWindow{120, 0};
  p.chart_window = TimeWindow{10, 5};
  p.map_bearing = MapBearing::NorthUp;
  p.map_follow = MapFollow::Boats;
  p.map_mode = MapMode::Wind;
  p.map_range = MapRange::Tail;
  p.map_color_mode = MapColorMode::Lifts;
  p.map_metric = PerformanceMetric::Vmc;
  p.chart_raw = true;
  p.chart_avg = true;
  p.show_overlay = false;
  return p;
}

TEST(LayoutPane, NewPaneHasTheDefaultSettings) {
  Layout layout;
  // A default Layout already holds one Empty pane with id 0, so the next id handed out is 1.
  EXPECT_EQ(layout.next_id, 1u);
  const PaneState* p = layout.leaf(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->content, PaneContent(PaneKind::Empty));
  EXPECT_EQ(p->metrics, MetricSet::default_pane());
  EXPECT_EQ(p->view360, (View360{0, 0, 90, HorizonMode::Unset}));
  EXPECT_EQ(p->fit, PaneFit::Fit);
  // These are the defaults every new pane gets, and customised() changes each one of them.
  EXPECT_EQ(p->map_tail, (TimeWindow{60, 15}));
  EXPECT_EQ(p->chart_window, (TimeWindow{30, 30}));
  EXPECT_EQ(p->map_bearing, MapBearing::AvgTwdUp);
  EXPECT_EQ(p->map_follow, MapFollow::BoatsAndCourse);
  EXPECT_EQ(p->map_mode, MapMode::Tails);
  EXPECT_EQ(p->map_range, MapRange::Leg);
  EXPECT_EQ(p->map_color_mode, MapColorMode::PortStbd);
  EXPECT_EQ(p->map_metric, PerformanceMetric::VmgPercOfTarget);
  EXPECT_FALSE(p->chart_raw);
  EXPECT_FALSE(p->chart_avg);
  EXPECT_TRUE(p->show_overlay);
}

struct SplitCase {
  std::string name;
  Layout before;
  std::uint64_t pane;
  SplitDir dir;
  std::optional<std::uint64_t> result;
  Layout after;
};

TEST(LayoutSplitPane, Table) {
  // Pane 0 is customised so the split cases can show that the old pane keeps all its settings when
  // it moves into child a.
  const Layout two = layout_of(split(1, SplitDir::H, 0.3f, LayoutNode(customised(0, PaneKind::Map)), pane(2)), 3);
  // Splitting gives the new split id next_id and the new empty pane id next_id + 1, with ratio 0.5
  // and the old pane as child a. From next_id 3 the split gets 3, the new pane 4, and next_id
  // becomes 5.
  const std::vector<SplitCase> cases = {
      {"fresh single pane", Layout{}, 0, SplitDir::H, 2,
       layout_of(split(1, SplitDir::H, 0.5f, pane(0), pane(2)), 3)},
      {"vertical split keeps the old pane's settings as a", two, 0, SplitDir::V, 4,
       layout_of(split(1, SplitDir::H, 0.3f,
                       split(3, SplitDir::V, 0.5f, LayoutNode(customised(0, PaneKind::Map)), pane(4)), pane(2)),
                 5)},
      {"second child", two, 2, SplitDir::H, 4,
       layout_of(split(1, SplitDir::H, 0.3f, LayoutNode(customised(0, PaneKind::Map)),
                       split(3, SplitDir::H, 0.5f, pane(2), pane(4))),
                 5)},
      {"missing pane", two, 9, SplitDir::H, std::nullopt, two},
      {"a split's id names no pane", two, 1, SplitDir::V, std::nullopt, two},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout = c.before;
    // The result is the new pane's id. When the id is absent or names a split the result is empty
    // and the layout is unchanged.
    EXPECT_EQ(layout.split_pane(c.pane, c.dir), c.result);
    EXPECT_EQ(layout, c.after);
  }
}

struct CloseCase {
  std::string name;
  Layout before;
  std::uint64_t pane;
  bool changed;
  std::optional<std::uint64_t> replacement;
  Layout after;
};

TEST(LayoutClosePane, Table) {
  const Layout nested = layout_of(
      split(1, SplitDir::H, 0.4f, media_pane(0, "g1"), split(3, SplitDir::V, 0.7f, pane(2, PaneKind::Map), pane(4))),
      5);
  // Closing a pane puts its sibling subtree in the parent split's place and leaves next_id alone.
  // The only pane is instead replaced by a default pane numbered next_id, which is reported as the
  // replacement, unless it is already an Empty pane or the id does not match.
  const std::vector<CloseCase> cases = {
      {"only pane already empty", Layout{}, 0, false, std::nullopt, Layout{}},
      {"only pane with media becomes a new empty pane", Layout::single_pane(PaneContent::media("g1")), 0, true, 1,
       layout_of(pane(1), 2)},
      {"only pane with custom settings gets the defaults", layout_of(LayoutNode(customised(7, PaneKind::Chart)), 8),
       7, true, 8, layout_of(pane(8), 9)},
      {"only pane, other id", Layout::single_pane(PaneKind::Map), 5, false, std::nullopt,
       Layout::single_pane(PaneKind::Map)},
      {"sibling subtree moves up whole", nested, 0, true, std::nullopt,
       layout_of(split(3, SplitDir::V, 0.7f, pane(2, PaneKind::Map), pane(4)), 5)},
      {"nested pane", nested, 4, true, std::nullopt,
       layout_of(split(1, SplitDir::H, 0.4f, media_pane(0, "g1"), pane(2, PaneKind::Map)), 5)},
      {"missing pane", nested, 6, false, std::nullopt, nested},
      {"a split's id", nested, 3, false, std::nullopt, nested},
      // A remembered layout may repeat an id: a split's own children are looked at before the
      // search descends, so the shallower pane goes.
      {"duplicate id, the direct child goes",
       layout_of(split(1, SplitDir::H, 0.5f, split(3, SplitDir::V, 0.5f, pane(2, PaneKind::Map), pane(4)),
                       pane(2, PaneKind::Chart)),
                 5),
       2, true, std::nullopt, layout_of(split(3, SplitDir::V, 0.5f, pane(2, PaneKind::Map), pane(4)), 5)},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout = c.before;
    ClosedPane closed = layout.close_pane(c.pane);
    EXPECT_EQ(closed.changed, c.changed);
    EXPECT_EQ(closed.replacement, c.replacement);
    EXPECT_EQ(layout, c.after);
  }
}

TEST(LayoutClosePane, ClosingTheLastPanesKeepsOneEmptyPane) {
  Layout layout = Layout::default_for_media({"g1", "g2"});
  // Closing pane 1 leaves pane 2 as the root. Closing that one replaces it with pane 3 from
  // next_id. Closing the empty pane 3 then changes nothing.
  EXPECT_TRUE(layout.close_pane(1).changed);
  EXPECT_EQ(layout.leaves(), (std::vector<PaneEntry>{{2, PaneContent::media("g2")}}));
  ClosedPane last = layout.close_pane(2);
  EXPECT_TRUE(last.changed);
  EXPECT_EQ(last.replacement, 3u);
  EXPECT_FALSE(layout.close_pane(3).changed);
  EXPECT_EQ(layout, layout_of(pane(3), 4));
}

TEST(LayoutSetContent, AutoPresetPanesFollowTheirContent) {
  Layout layout = layout_of(split(1, SplitDir::H, 0.5f, pane(0), LayoutNode(customised(2, PaneKind::Map))), 3);
  // With auto_preset on, Chart content brings the chart metric set and media content brings the
  // pane set.
  ASSERT_TRUE(layout.set_content(0, PaneKind::Chart));
  EXPECT_EQ(layout.leaf(0)->metrics, MetricSet::default_chart());
  ASSERT_TRUE(layout.set_content(0, PaneContent::media("g")));
  EXPECT_EQ(layout.leaf(0)->metrics, MetricSet::default_pane());
  EXPECT_EQ(layout.content_of(0), PaneContent::media("g"));

  // Without auto_preset the chosen metrics and every other setting stay.
  ASSERT_TRUE(layout.set_content(2, PaneKind::Chart));
  // Everything except the content matches the customised pane, metrics included.
  PaneState expected = customised(2, PaneKind::Chart);
  EXPECT_EQ(*layout.leaf(2), expected);

  // Ids that name a split or nothing are refused.
  EXPECT_FALSE(layout.set_content(1, PaneKind::Map));  // a split
  EXPECT_FALSE(layout.set_content(9, PaneKind::Map));
}

TEST(LayoutSwapContents, ContentsMoveAndEverythingElseStays) {
  PaneState custom = customised(2, PaneKind::Chart);
  Layout layout = layout_of(split(1, SplitDir::V, 0.5f, media_pane(0, "g1"), LayoutNode(custom)), 3);
  // Only the content moves, and each pane's own auto_preset decides its metrics. Pane 0 has
  // auto_preset on and so takes the chart defaults, while the customised pane 2 keeps every
  // setting it had.
  ASSERT_TRUE(layout.swap_contents(0, 2));
  const PaneState* first = layout.leaf(0);
  EXPECT_EQ(first->content, PaneContent(PaneKind::Chart));
  EXPECT_EQ(first->metrics, MetricSet::default_chart());  // auto_preset: the chart's defaults
  EXPECT_EQ(first->view360, View360{});
  PaneState swapped = custom;
  swapped.content = PaneContent::media("g1");
  EXPECT_EQ(*layout.leaf(2), swapped);

  // Swapping back restores both panes exactly, including pane 0's default pane metrics.
  ASSERT_TRUE(layout.swap_contents(2, 0));
  EXPECT_EQ(layout.leaf(0)->metrics, MetricSet::default_pane());
  EXPECT_EQ(*layout.leaf(2), custom);

  const Layout unchanged = layout;
  // Self-swaps, unknown ids and split ids are all refused, and none of them touches the layout.
  EXPECT_FALSE(layout.swap_contents(0, 0));
  EXPECT_FALSE(layout.swap_contents(2, 2));
  EXPECT_FALSE(layout.swap_contents(0, 7));
  EXPECT_FALSE(layout.swap_contents(7, 0));
  EXPECT_FALSE(layout.swap_contents(0, 1));  // a split
  EXPECT_EQ(layout, unchanged);
}

TEST(LayoutSplitRatio, SetRatiosAreClampedToFiveAndNinetyFivePercent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Stored ratios are clamped into 0.05 to 0.95, and infinities land on the nearer bound.
  const std::vector<std::pair<float, float>> cases = {{0.01f, 0.05f}, {0.99f, 0.95f}, {0.3f, 0.3f},
                                                      {0.05f, 0.05f}, {-inf, 0.05f},  {inf, 0.95f}};
  for (auto [given, stored] : cases) {
    Layout layout = layout_of(split(1, SplitDir::H, 0.5f, pane(0), split(3, SplitDir::V, 0.5f, pane(2), pane(4))), 5);
    // Only split 3 changes, and its parent split 1 keeps 0.5.
    ASSERT_TRUE(layout.set_split_ratio(3, given));
    EXPECT_EQ(layout.split_ratio(3), stored) << given;
    EXPECT_EQ(layout.split_ratio(1), 0.5f);
  }
  Layout layout = layout_of(split(1, SplitDir::H, 0.25f, pane(0), pane(2)), 3);
  // A NaN ratio is not stored: the split keeps a ratio that can be remembered.
  EXPECT_TRUE(layout.set_split_ratio(1, nan));
  EXPECT_EQ(layout.split_ratio(1), 0.25f);
  // Both the setter and the getter reject a pane id and an unknown id.
  EXPECT_FALSE(layout.set_split_ratio(0, 0.5f));  // a pane
  EXPECT_FALSE(layout.split_ratio(0));
  EXPECT_FALSE(layout.split_ratio(7));
}

TEST(LayoutTimeWindow, StoresSanitizedWindowsPerKind) {
  Layout layout;
  // Each kind is sanitized on store. A MapTail of 0,0 is kept as 1,0, and a ChartWindow of
  // -5,100000 is kept as 0,86400.
  ASSERT_TRUE(layout.set_time_window(0, TimeWindowKind::MapTail, 0, 0));
  EXPECT_EQ(layout.time_window(0, TimeWindowKind::MapTail), (TimeWindow{1, 0}));
  EXPECT_EQ(layout.time_window(0, TimeWindowKind::ChartWindow), (TimeWindow{30, 30}));
  ASSERT_TRUE(layout.set_time_window(0, TimeWindowKind::ChartWindow, -5, 100000));
  EXPECT_EQ(layout.time_window(0, TimeWindowKind::ChartWindow), (TimeWindow{0, 86400}));
  // Writing one kind leaves the other kind's window on the pane as it was.
  EXPECT_EQ(layout.leaf(0)->map_tail, (TimeWindow{1, 0}));
  // A default layout has no node with id 3.
  EXPECT_FALSE(layout.set_time_window(3, TimeWindowKind::MapTail, 10, 10));
  EXPECT_FALSE(layout.time_window(3, TimeWindowKind::MapTail));
}

TEST(LayoutOptions, EverySetterStoresAndEveryGetterReads) {
  Layout layout = layout_of(split(1, SplitDir::H, 0.5f, pane(0), pane(2)), 3);
  EXPECT_TRUE(layout.set_fit(2, PaneFit::Fill));
  EXPECT_TRUE(layout.set_map_bearing(2, MapBearing::CourseUp));
  EXPECT_TRUE(layout.set_map_follow(2, MapFollow::Boats));
  EXPECT_TRUE(layout.set_map_mode(2, MapMode::Perf));
  EXPECT_TRUE(layout.set_map_range(2, MapRange::Tail));
  EXPECT_TRUE(layout.set_map_color_mode(2, MapColorMode::Lifts));
  EXPECT_TRUE(layout.set_map_metric(2, PerformanceMetric::Sog));
  EXPECT_TRUE(layout.set_chart_raw(2, true));
  EXPECT_TRUE(layout.set_chart_avg(2, true));
  EXPECT_TRUE(layout.set_show_overlay(2, false));

  EXPECT_EQ(layout.fit_of(2), PaneFit::Fill);
  EXPECT_EQ(layout.map_bearing_of(2), MapBearing::CourseUp);
  EXPECT_EQ(layout.map_follow_of(2), MapFollow::Boats);
  EXPECT_EQ(layout.map_mode_of(2), MapMode::Perf);
  EXPECT_EQ(layout.map_range_of(2), MapRange::Tail);
  EXPECT_EQ(layout.map_color_mode_of(2), MapColorMode::Lifts);
  EXPECT_EQ(layout.map_metric_of(2), PerformanceMetric::Sog);
  EXPECT_EQ(layout.chart_raw_of(2), true);
  EXPECT_EQ(layout.chart_avg_of(2), true);
  EXPECT_EQ(layout.show_overlay_of(2), false);
  EXPECT_EQ(*layout.leaf(0), PaneState(0, PaneKind::Empty));  // the other pane is untouched

  // Id 1 is the split and 5 names nothing. Every setter refuses both and every getter returns no
  // value.
  for (std::uint64_t missing : {1u, 5u}) {
    SCOPED_TRACE(missing);
    EXPECT_FALSE(layout.set_fit(missing, PaneFit::Fill));
    EXPECT_FALSE(layout.set_map_bearing(missing, MapBearing::NorthUp));
    EXPECT_FALSE(layout.set_map_follow(missing, MapFollow::Boats));
    EXPECT_FALSE(layout.set_map_mode(missing, MapMode::Wind));
    EXPECT_FALSE(layout.set_map_range(missing, MapRange::Tail));
    EXPECT_FALSE(layout.set_map_color_mode(missing, MapColorMode::Lifts));
    EXPECT_FALSE(layout.set_map_metric(missing, PerformanceMetric::Vmg));
    EXPECT_FALSE(layout.set_chart_raw(missing, true));
    EXPECT_FALSE(layout.set_chart_avg(missing, true));
    EXPECT_FALSE(layout.set_show_overlay(missing, false));
    EXPECT_FALSE(layout.fit_of(missing));
    EXPECT_FALSE(layout.map_bearing_of(missing));
    EXPECT_FALSE(layout.map_follow_of(missing));
    EXPECT_FALSE(layout.map_mode_of(missing));
    EXPECT_FALSE(layout.map_range_of(missing));
    EXPECT_FALSE(layout.map_color_mode_of(missing));
    EXPECT_FALSE(layout.map_metric_of(missing));
    EXPECT_FALSE(layout.chart_raw_of(missing));
    EXPECT_FALSE(layout.chart_avg_of(missing));
    EXPECT_FALSE(layout.show_overlay_of(missing));
  }
}

TEST(LayoutView360, CopiesReadAndEditsGoThroughTheMutableView) {
  Layout layout = layout_of(split(1, SplitDir::H, 0.5f, pane(0), media_pane(2, "g")), 3);
  // view360_mut gives a pointer into the pane for in-place edits, while view360 returns a copy.
  View360* view = layout.view360_mut(2);
  ASSERT_NE(view, nullptr);
  // The expected result shows the first angle wrapping from -20 to 340, the second held at 90
  // instead of 100, and the field of view ending at 120 after zoom(2).
  view->orbit(-20, 100);
  view->zoom(2);
  view->horizon = HorizonMode::Gravity;
  EXPECT_EQ(layout.view360(2), (View360{340, 90, 120, HorizonMode::Gravity}));
  EXPECT_EQ(layout.view360(0), View360{});
  // A split has no view to edit, and an unknown id gives no copy.
  EXPECT_EQ(layout.view360_mut(1), nullptr);
  EXPECT_FALSE(layout.view360(9));
}

TEST(LayoutLeaves, TreeOrderIsDepthFirstAThenB) {
  Layout layout = layout_of(split(1, SplitDir::V, 0.5f,
                                  split(3, SplitDir::H, 0.5f, pane(0, PaneKind::Map), media_pane(4, "g")),
                                  split(5, SplitDir::H, 0.5f, pane(2), pane(6, PaneKind::Comments))),
                            7);
  EXPECT_EQ(layout.leaf_count(), 4u);
  // The order is depth first with child a before b. Split 3 yields 0 then 4, and split 5 then
  // yields 2 and 6, so ids come out unsorted.
  EXPECT_EQ(layout.leaves(), (std::vector<PaneEntry>{{0, PaneKind::Map},
                                                     {4, PaneContent::media("g")},
                                                     {2, PaneKind::Empty},
                                                     {6, PaneKind::Comments}}));
  // A default layout counts its single empty pane.
  EXPECT_EQ(Layout{}.leaf_count(), 1u);
}

TEST(LayoutLookup, TheFirstMatchInTreeOrderWins) {
  // Ids are unique in layouts built here; a remembered layout is taken as stored, so a
  // duplicate id must still resolve predictably.
  Layout layout = layout_of(split(1, SplitDir::H, 0.5f, split(3, SplitDir::V, 0.5f, pane(2, PaneKind::Map), pane(4)),
                                  pane(2, PaneKind::Chart)),
                            5);
  // Both lookups reach the Map pane 2 inside split 3, which comes first in tree order, not the
  // Chart pane 2 that is split 1's direct child b.
  EXPECT_EQ(layout.content_of(2), PaneContent(PaneKind::Map));
  ASSERT_TRUE(layout.set_fit(2, PaneFit::Fill));
  EXPECT_EQ(layout.leaves().back().content, PaneContent(PaneKind::Chart));
  EXPECT_EQ(pane(2, PaneKind::Chart), *layout.root.split()->b);  // the later duplicate is untouched
}

}  // namespace
}  // namespace present
