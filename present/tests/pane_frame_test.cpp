#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "present/panes/paint_history.h"
#include "present/panes/pane_frame.h"
#include "present/panes/pane_header_layout.h"
#include "present/tests/layout_test_support.h"

namespace present {
namespace {

using namespace testing_support;

TEST(PaneFrame, InnerHeaderAndBody) {
  const PaneFrame tall = pane_frame(Rect{10, 20, 300, 200});
  EXPECT_EQ(tall.inner, (Rect{11, 21, 298, 198}));
  EXPECT_EQ(tall.header, (Rect{11, 21, 298, 22}));
  EXPECT_EQ(tall.body, (Rect{11, 43, 298, 176}));
  // Below 24 points the header takes the whole inner height and the body is empty.
  const PaneFrame short_pane = pane_frame(Rect{0, 0, 100, 20});
  EXPECT_EQ(short_pane.header, (Rect{1, 1, 98, 18}));
  EXPECT_EQ(short_pane.body.height, 0.0f);
  EXPECT_EQ(short_pane.body.y, 19.0f);
}

TEST(PaneFrame, PressesLandOnTheFirstInnerRectangleEdgesIncluded) {
  const std::vector<PaneRect> panes = {{4, {0, 0, 100, 100}}, {9, {100, 0, 100, 100}}};
  const struct {
    float x, y;
    std::optional<std::uint64_t> pane;
  } cases[] = {
      {50, 50, 4},
      {1, 1, 4},             // the inner edge counts
      {0.5f, 50, std::nullopt},  // less than 1 point inside the pane's edge
      {99, 50, 4},           // the shared edge: the first pane's inner rectangle holds it
      {100, 50, std::nullopt},
      {101, 50, 9},
      {150, 99.5f, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pane_at_point(panes, c.x, c.y), c.pane) << c.x << "," << c.y;
  }
}

TEST(PaneFrame, DividerRatioLimits) {
  const struct {
    float extent, current, movement;
    std::optional<float> ratio;
  } cases[] = {
      {100, 0.5f, 30, 0.55f},     // 80 points would be 80 %: capped at 45 % each side
      {100, 0.5f, -30, 0.45f},
      {100, 0.5f, 3, 0.53f},
      {10000, 0.5f, -9000, 0.02f},  // 2 % of a long split
      {400, 0.5f, -400, 0.2f},      // 80 points of 400
      {400, 0.5f, 400, 0.8f},
      {0, 0.5f, 10, std::nullopt},
      {-5, 0.5f, 10, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto ratio = dragged_divider_ratio(c.current, c.movement, c.extent);
    ASSERT_EQ(ratio.has_value(), c.ratio.has_value()) << c.extent;
    if (ratio) {
      EXPECT_NEAR(*ratio, *c.ratio, 1e-6) << c.extent << " " << c.movement;
    }
  }
  // The layout's own clamp keeps a stored ratio at 5 % or more.
  Layout layout = layout_of(split(1, SplitDir::H, 0.5f, pane(0), pane(2)), 3);
  ASSERT_TRUE(layout.set_split_ratio(1, *dragged_divider_ratio(0.5f, -9000, 10000)));
  EXPECT_FLOAT_EQ(*layout.split_ratio(1), 0.05f);
}

TEST(PaneHeaderLayout, LayoutButtonsNeed248Points) {
  EXPECT_FALSE(layout_buttons_fit(247.0f));
  EXPECT_FALSE(layout_buttons_fit(247.99f));
  EXPECT_TRUE(layout_buttons_fit(248.0f));
}

TEST(PaneHeaderLayout, LeadingControlsFitWithTheSpacingBetweenThem) {
  const struct {
    float room;
    std::size_t fit;
  } cases[] = {{13 + 3 + 22, 2}, {13 + 3 + 21.9f, 1}, {13, 1}, {12.9f, 0}, {0, 0}, {-40, 0}, {std::nanf(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(controls_that_fit(c.room, {13, 22}, 3), c.fit) << c.room;
  // A control that does not fit ends the walk, even where a later, smaller one would fit.
  EXPECT_EQ(controls_that_fit(20, {5, 30, 5}, 3), 1u);
  EXPECT_EQ(controls_that_fit(-1, {}, 3), 0u);
}

// A 360-degree media pane (audible toggle, "360°", "⌖ camera", ⚙, ↔, files and "⬇") and a map
// pane with all three badge slots, from wide to narrow: every control is drawn or folded.
TEST(PaneHeaderLayout, RowPlanFoldsTheLayoutButtonsThenTheControlsFromTheLastThenNarrowsThePicker) {
  HeaderRowWidths media;
  media.spacing = 3;
  media.layout_buttons = 85;
  media.more_menu = 20;
  media.picker = 130;
  media.picker_least = 26;
  media.controls = {20, 30, 55, 20, 20, 36};  // with the spacing: 196 points after the picker's 133
  HeaderRowWidths map = media;
  map.bearing = map.window = map.map_zoom = true;
  map.controls = {20};
  const struct {
    const HeaderRowWidths* pane;
    float row;
    HeaderRowPlan plan;
  } cases[] = {
      {&media, 600, {true, 130, {}, 6}},
      {&media, 85 + 3 + 329, {true, 130, {}, 6}},  // everything fits beside the layout buttons
      {&media, 85 + 3 + 328.9f, {false, 130, {}, 6}},
      {&media, 20 + 3 + 329, {false, 130, {}, 6}},
      {&media, 20 + 3 + 328.9f, {false, 130, {}, 5}},  // the files and "⬇" go first
      {&media, 240, {false, 130, {}, 2}},
      {&media, 20 + 3 + 133 + 19.9f, {false, 130, {}, 0}},
      {&media, 20 + 3 + 130, {false, 130, {}, 0}},
      {&media, 20 + 3 + 129, {false, 129, {}, 0}},  // then the picker narrows
      {&media, 20 + 3 + 26, {false, 26, {}, 0}},
      {&media, 20 + 3 + 25.9f, {false, 0, {}, 0}},  // and at last goes into the menu too
      {&media, 10, {false, 0, {}, 0}},
      {&map, 600, {true, 130, {true, true, true}, 1}},
      {&map, 85 + 3 + 133 + 25 + 46 + 84 + 43, {true, 130, {true, true, false}, 1}},
      {&map, 248, {true, 130, {false, false, false}, 1}},  // the badge slots take the room left
      {&map, 247, {false, 130, {true, false, false}, 1}},
      {&map, 20 + 3 + 133 + 19.9f, {false, 130, {false, false, false}, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    HeaderRowWidths widths = *c.pane;
    widths.row = c.row;
    const HeaderRowPlan plan = plan_header_row(widths);
    EXPECT_EQ(plan.layout_buttons, c.plan.layout_buttons);
    EXPECT_FLOAT_EQ(plan.picker, c.plan.picker);
    EXPECT_EQ(plan.badges.bearing, c.plan.badges.bearing);
    EXPECT_EQ(plan.badges.window, c.plan.badges.window);
    EXPECT_EQ(plan.badges.map_zoom, c.plan.badges.map_zoom);
    EXPECT_EQ(plan.controls_shown, c.plan.controls_shown);
  }
}

TEST(PaneHeaderLayout, BadgeSlotWalkStopsAtTheFirstSlotThatDoesNotFit) {
  const struct {
    float available;
    bool bearing, window, zoom;
    HeaderBadgeSlots shown;
  } cases[] = {
      {25 + 46, true, true, true, {true, false, false}},
      {25 + 45, true, false, true, {false, false, false}},  // zoom alone would fit, but the walk stopped
      {25 + 46 + 84 + 44, true, true, true, {true, true, true}},
      {25 + 46 + 84 + 43, true, true, true, {true, true, false}},
      {25 + 84, false, true, false, {false, true, false}},  // a chart pane: no bearing slot
      {25 + 83, false, true, false, {false, false, false}},
      {25 + 44, false, false, true, {false, false, true}},  // absent slots do not stop the walk
      {10, true, true, true, {false, false, false}},
  };
  for (const auto& c : cases) {
    const HeaderBadgeSlots shown = header_badge_slots(c.available, c.bearing, c.window, c.zoom);
    EXPECT_EQ(shown.bearing, c.shown.bearing) << c.available;
    EXPECT_EQ(shown.window, c.shown.window) << c.available;
    EXPECT_EQ(shown.map_zoom, c.shown.map_zoom) << c.available;
  }
}

TEST(PaneHeaderLayout, BearingLabels) {
  const std::pair<double, const char*> cases[] = {
      {-30.0, "330°"}, {359.6, "000°"}, {359.4, "359°"}, {0.0, "000°"},      {7.5, "008°"},
      {720.2, "000°"}, {-0.4, "000°"},  {-719.6, "000°"}, {std::nan(""), "000°"}};
  for (const auto& [degrees, label] : cases) EXPECT_EQ(format_bearing_label(degrees), label) << degrees;
}

TEST(PaneHeaderLayout, KindLabelsLeaveMediaPanesOut) {
  const std::vector<PaneEntry> leaves = {{3, PaneContent::media("g1")}, {5, PaneKind::Map}, {8, PaneKind::Empty},
                                         {9, PaneKind::Comments}};
  EXPECT_EQ(collect_pane_kind_labels(leaves),
            (std::vector<std::pair<std::uint64_t, std::string>>{{5, "Map"}, {8, "Empty"}, {9, "Comments"}}));
  EXPECT_EQ(collect_pane_kind_labels({{1, PaneContent::media("a")}, {2, PaneKind::Map}}),
            (std::vector<std::pair<std::uint64_t, std::string>>{{2, "Map"}}));
}

TEST(PaintHistory, KeepsTheLastSecondAndPrunesOnlyWhenOverfull) {
  PaintHistory history;
  record_paint_time(history, 1, 10.0, 0.002);
  record_paint_time(history, 1, 10.5, 0.003);
  record_paint_time(history, 1, 11.0, 0.004);  // exactly one second after the first: kept
  EXPECT_EQ(history[1].samples.size(), 3u);
  record_paint_time(history, 1, 11.2, 0.001);
  ASSERT_EQ(history[1].samples.size(), 3u);
  EXPECT_EQ(history[1].samples.front().stamp, 10.5);

  record_paint_time(history, 2, 11.2, 0.001);
  // As many entries as panes: a closed pane's entry waits.
  prune_paint_history(history, {1, 7});
  EXPECT_EQ(history.size(), 2u);
  prune_paint_history(history, {1});
  EXPECT_EQ(history.size(), 1u);
  EXPECT_TRUE(history.contains(1));
}

}  // namespace
}  // namespace present
