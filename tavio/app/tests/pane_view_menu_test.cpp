/*
 * Tests the ⚙ view menu of a pane header by drawing it through a headless pane-area driver. Each
 * test builds a PaneHeaderInput for a chart, map, media or number pane, draws the header and
 * clicks ⚙. It then reads the labels drawn in the last pass; rows() slices them between ⚙ and the
 * layout buttons, so the expected lists follow the order in which the menu draws. Clicking an item
 * returns the actions the header appended, turned into text by action_texts. Disabled items return
 * no action and show their reason on hover. The header's width decides whether the window and
 * bearing badges stay in the header or move into the menu.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tavio/app/panes/pane_header_bar.h"
#include "tavio/app/tests/support/action_text.h"
#include "tavio/app/tests/support/pane_area_driver.h"

namespace tavio {
namespace {

using present::MapMode;
using present::PaneContent;
using present::PaneKind;
using testing::action_texts;
using testing::PaneAreaDriver;
using Texts = std::vector<std::string>;

// The ⚙ menu of one header, opened by a click on its button.
class PaneViewMenuTest : public ::testing::Test {
 protected:
  PaneViewMenuTest() : driver_("pane-view-menu") {}

  // The input is stored in a member and the draw lambda captures this, so each pass draws the
  // latest input into a 22-pixel-high header at (10, 10) inside a 900×700 area.
  void open_menu(PaneHeaderInput input, float header_width = 700) {
    input_ = std::move(input);
    header_ = present::Rect{10, 10, header_width, 22};
    driver_.draw = [this](std::vector<Action>& actions) { draw_pane_header_bar(header_, input_, actions); };
    driver_.set_area(present::Rect{0, 0, 900, 700});
    driver_.pass();
    // A menu still open from the last input shows the new one.
    if (!rows().empty()) return;
    // Clicking ⚙ must append no action; the second pass then draws the open menu.
    ASSERT_TRUE(driver_.click_item("⚙").empty());
    driver_.pass();
  }
  // The menu's rows: what the pass drew after ⚙ and before the layout buttons, which the row
  // draws last.
  Texts rows() const {
    const Texts all = driver_.labels();
    const auto gear = std::find(all.begin(), all.end(), "⚙");
    if (gear == all.end()) return {};
    // The slice stops at the first ✖ or layout "…" button; if neither was drawn, it runs to the
    // end of the labels.
    const auto layout = std::find_if(gear + 1, all.end(), [](const std::string& label) {
      return label == "✖" || label == "…##pane-layout";
    });
    return Texts(gear + 1, layout);
  }
  bool shown(const std::string& label) const { return driver_.item(label).has_value(); }
  // The pointer is placed 4 px inside the item's left edge, at its vertical middle.
  void hover(const std::string& label) {
    const auto item = driver_.item(label);
    ASSERT_TRUE(item) << label;
    driver_.move(item->min.x + 4, (item->min.y + item->max.y) * 0.5f);
  }
  PaneAreaDriver& d() { return driver_; }

  PaneAreaDriver driver_;
  PaneHeaderInput input_;
  present::Rect header_;
};

// An active chart pane 4 with a 150 s before-window (shown as "2m30s") and no after-window,
// interpolated sampling, and neither the raw line nor the average line on.
PaneHeaderInput chart_header() {
  PaneHeaderInput input;
  input.active = true;
  input.pane = 4;
  input.content = PaneKind::Chart;
  input.title = "Chart";
  input.window = present::PaneTimeWindow{present::TimeWindowKind::ChartWindow, 150, 0};
  input.view_menu.chart_line = present::ChartLineState{present::ValueSampling::interpolated(), false};
  input.view_menu.chart_avg = false;
  return input;
}

// An active map pane 4 that tracks boats only, with the overlay on, a tail window of 60/15, and
// metric availability flags of which two are false; the disabled-items test finds VMC among the
// unavailable ones.
PaneHeaderInput map_header(MapMode mode) {
  PaneHeaderInput input;
  input.active = true;
  input.pane = 4;
  input.content = PaneKind::Map;
  input.title = "Map";
  input.window = present::PaneTimeWindow{present::TimeWindowKind::MapTail, 60, 15};
  input.view_menu.show_overlay = true;
  input.view_menu.tracking = present::MapTracking::Boats;
  present::MapColouringChoices colouring;
  colouring.mode = mode;
  colouring.metric_available = {true, true, false, true, true, true, false};
  input.colouring = colouring;
  return input;
}

TEST_F(PaneViewMenuTest, SectionsByPaneKind) {
  // A chart whose header has room for its window badges: no chart window section.
  open_menu(chart_header());
  // At width 700 the chart window stays as a badge in the header, so the menu has no window
  // section.
  EXPECT_EQ(rows(), (Texts{"Edit before-gun metrics — showing now", "Edit after-gun metrics", "Chart line",
                           "Also show the raw samples", "Always show average line(s)"}));
  // Too narrow for the badges: the window moves into the menu.
  open_menu(chart_header(), 300);
  EXPECT_EQ(rows(), (Texts{"Edit before-gun metrics — showing now", "Edit after-gun metrics", "Chart line",
                           "Also show the raw samples", "Always show average line(s)", "Chart window",
                           "Before:  2m30s", "After:  0"}));

  // A media pane showing its after-gun set moves "— showing now" to the after-gun row, and the
  // Fill setting is ticked. No rotation is set, so no rotation rows are drawn.
  PaneHeaderInput media;
  media.active = true;
  media.pane = 4;
  media.content = PaneContent::media("g1");
  media.view_menu.after_gun = true;
  media.view_menu.fit = present::PaneFit::Fill;
  open_menu(media);
  EXPECT_EQ(rows(), (Texts{"Edit before-gun metrics", "Edit after-gun metrics — showing now", "Picture fit",
                           "Fit (whole frame)", "[x] Fill (crop to pane)"}));
  // Once a rotation is set, the rotation line and the three rotate buttons appear, and 90 reads as
  // clockwise.
  media.view_menu.rotation = 90;
  open_menu(media);
  EXPECT_EQ(rows(), (Texts{"Edit before-gun metrics", "Edit after-gun metrics — showing now", "Picture fit",
                           "Fit (whole frame)", "[x] Fill (crop to pane)", "Rotation: 90° clockwise", "Rotate Left",
                           "Rotate Right", "Rotate 180°"}));

  PaneHeaderInput number;
  number.active = true;
  number.pane = 4;
  number.content = PaneKind::Number;
  open_menu(number);
  // A number pane has only the two metric-set rows.
  EXPECT_EQ(rows(), (Texts{"Edit before-gun metrics — showing now", "Edit after-gun metrics"}));

  open_menu(map_header(MapMode::Tails));
  // For a map, the overlay toggle comes before the metric rows; Boats tracking and Tails mode are
  // the ticked rows.
  EXPECT_EQ(rows(), (Texts{"Show metric overlay", "Edit before-gun metrics — showing now", "Edit after-gun metrics",
                           "Map tracking", "Track boats and course", "[x] Track boats only",
                           "Free view (no tracking)", "Track colour", "[x] Plain tails", "Performance (metric)",
                           "Performance + wind angle", "Tactical (wind shifts)"}));
}

TEST_F(PaneViewMenuTest, TheTimeWindowSubmenuTitleIsAnElevenPointLine) {
  PaneHeaderInput input = chart_header();
  // The header gets the app's fonts, on which the heights checked below depend.
  input.fonts = d().app().gpu->fonts.get();
  open_menu(input, 300);
  // Hovering the before-window row opens its submenu; the title is looked up after two more
  // passes.
  hover("Before:  2m30s");
  d().pass();
  d().pass();
  const auto title = d().item("Before playback time");
  const auto section = d().item("Chart window");
  ASSERT_TRUE(title);
  ASSERT_TRUE(section);
  // Both are 11-point lines (the menu's own rows are taller).
  EXPECT_FLOAT_EQ(title->max.y - title->min.y, 11.0f);
  EXPECT_FLOAT_EQ(section->max.y - section->min.y, 11.0f);
}

// Each media item is clicked on a freshly opened menu and must give exactly one action, written as
// name, pane id and value. Afterwards "Picture fit" is no longer drawn, which shows the menu
// closed.
TEST_F(PaneViewMenuTest, ItemsAppendTheirActionAndCloseTheMenu) {
  const struct {
    const char* item;
    const char* expected;
  } media_items[] = {{"Edit after-gun metrics — showing now", "EditPaneMetrics 4 1"},
                     {"Edit before-gun metrics", "EditPaneMetrics 4 0"},
                     {"Fit (whole frame)", "SetPaneFit 4 fit"},
                     {"Rotate Left", "RotateMedia 4 -90"},
                     {"Rotate 180°", "RotateMedia 4 180"}};
  for (const auto& c : media_items) {
    SCOPED_TRACE(c.item);
    PaneHeaderInput media;
    media.active = true;
    media.pane = 4;
    media.content = PaneContent::media("g1");
    media.view_menu.after_gun = true;
    media.view_menu.fit = present::PaneFit::Fill;
    media.view_menu.rotation = 0;
    open_menu(media);
    // Rotation 0 is set, so the rotation section shows and the rotate buttons can be clicked.
    EXPECT_TRUE(shown("Rotation: none"));
    EXPECT_EQ(action_texts(d().click_item(c.item)), Texts{c.expected});
    EXPECT_FALSE(shown("Picture fit")) << "the menu closed";
  }
  const struct {
    MapMode mode;
    const char* item;
    const char* expected;
  } map_items[] = {{MapMode::Tails, "Show metric overlay", "SetShowOverlay 4 false"},
                   {MapMode::Tails, "Free view (no tracking)", "SetMapFollow 4 2"},
                   {MapMode::Tails, "Tactical (wind shifts)", "SetMapMode 4 Tactical"},
                   {MapMode::Tactical, "Lifts and headers", "SetMapColorMode 4 Lifts"},
                   {MapMode::Perf, "SOG", "SetMapMetric 4 Sog"}};
  // Each map case picks a mode in which its item exists: "Lifts and headers" shows only under
  // Tactical and "SOG" only under Perf. Clicking the overlay toggle while the overlay is on asks
  // for false.
  for (const auto& c : map_items) {
    SCOPED_TRACE(c.item);
    open_menu(map_header(c.mode));
    EXPECT_EQ(action_texts(d().click_item(c.item)), Texts{c.expected});
  }
  open_menu(chart_header());
  EXPECT_EQ(action_texts(d().click_item("Always show average line(s)")), Texts{"SetChartAvg 4 true"});
}

TEST_F(PaneViewMenuTest, DisabledItemsCarryTheirReasons) {
  // With the overlay off neither metric-set button is in force on screen.
  PaneHeaderInput map = map_header(MapMode::Tails);
  // The metric-set buttons stay drawn but disabled, and clicking them appends nothing.
  map.view_menu.show_overlay = false;
  open_menu(map);
  ASSERT_TRUE(shown("Edit before-gun metrics") && shown("Edit after-gun metrics"));
  EXPECT_TRUE(d().item("Edit before-gun metrics")->disabled);
  EXPECT_TRUE(d().item("Edit after-gun metrics")->disabled);
  hover("Edit after-gun metrics");
  EXPECT_TRUE(d().hover_shown("Turn the metric overlay on to choose what it shows."));
  EXPECT_TRUE(d().click_item("Edit after-gun metrics").empty());

  // Interpolated sampling: nothing to draw under the line.
  open_menu(chart_header());
  EXPECT_TRUE(d().item("Also show the raw samples")->disabled);
  hover("Also show the raw samples");
  EXPECT_TRUE(d().hover_shown(
      "Value sampling is “Interpolated”, so the chart line already IS the recorded samples — there is no second line "
      "to draw under it.\nChoose Damped in Settings to smooth the line."));
  EXPECT_TRUE(d().click_item("Also show the raw samples").empty());
  PaneHeaderInput damped = chart_header();
  // Damped sampling draws a smoothed line, so the raw samples become a second line and the item is
  // enabled.
  damped.view_menu.chart_line->sampling = present::ValueSampling::damped(3);
  open_menu(damped);
  EXPECT_FALSE(d().item("Also show the raw samples")->disabled);
  EXPECT_EQ(action_texts(d().click_item("Also show the raw samples")), Texts{"SetChartRaw 4 true"});

  // The chosen tactical mode is unavailable: ticked, disabled, and nothing below it.
  PaneHeaderInput tactical = map_header(MapMode::Tactical);
  // The reasons are indexed by mode. Giving Tactical a reason makes it unavailable, and the reason
  // text becomes the hover text.
  tactical.colouring->reasons[static_cast<std::size_t>(MapMode::Tactical)] = "No TWD for the primary boat";
  // At width 300 the header is narrow enough that sections under the mode would be listed in the
  // menu, so their absence below comes from the disabled mode.
  open_menu(tactical, 300);
  EXPECT_TRUE(d().item("[x] Tactical (wind shifts)")->disabled);
  EXPECT_FALSE(shown("Shift colouring"));
  EXPECT_FALSE(shown("Track range"));
  hover("[x] Tactical (wind shifts)");
  EXPECT_TRUE(d().hover_shown("No TWD for the primary boat"));
  EXPECT_TRUE(d().click_item("[x] Tactical (wind shifts)").empty());

  // A metric the primary boat lacks.
  open_menu(map_header(MapMode::Perf));
  EXPECT_TRUE(d().item("VMC")->disabled);
  hover("VMC");
  EXPECT_TRUE(d().hover_shown("The primary boat has no VMC channel in this document."));
}

// The colouring sub-sections depend on the mode. Tactical shows shift colouring and track range
// but no colour metric; Wind shows the colour metric list.
TEST_F(PaneViewMenuTest, ColouringSubSectionsFollowTheMode) {
  open_menu(map_header(MapMode::Tactical), 300);
  EXPECT_TRUE(shown("Shift colouring"));
  EXPECT_TRUE(shown("[x] Port / starboard"));
  EXPECT_TRUE(shown("Track range"));
  EXPECT_FALSE(shown("Colour metric"));

  PaneHeaderInput perf = map_header(MapMode::Wind);
  // When the document's performance channel differs from the chosen metric, a note names the
  // channel actually used; when the two match, the note is left out.
  perf.colouring->performance_channel = "BoatSpeed";
  open_menu(perf);
  EXPECT_TRUE(shown("Colour metric"));
  EXPECT_TRUE(shown("[x] VMGPercOfTarget"));
  EXPECT_TRUE(shown("using BoatSpeed on this document"));
  perf.colouring->performance_channel = "VMGPercOfTarget";
  open_menu(perf);
  EXPECT_FALSE(shown("using VMGPercOfTarget on this document"));
}

TEST_F(PaneViewMenuTest, BearingSectionShowsTheBearingWhenTheBadgeHasNoRoom) {
  // Bearings are normalised into 0–359 and shown with three digits: -30 reads 330°, and 359.6
  // rounds to 360 and wraps to 000°.
  const std::pair<double, const char*> cases[] = {{-30, "Map bearing:  330°"}, {359.6, "Map bearing:  000°"}};
  for (const auto& [bearing, label] : cases) {
    PaneHeaderInput map = map_header(MapMode::Tails);
    map.bearing = present::BearingChoices{};
    map.bearing->bearing_in_force = bearing;
    map.bearing->available = true;
    // At width 260 the bearing badge does not fit, so the menu carries the bearing section.
    open_menu(map, 260);
    EXPECT_TRUE(shown(label)) << label;
    // With room for the badge the menu leaves the section out.
    open_menu(map, 700);
    EXPECT_FALSE(shown(label)) << label;
  }
}

}  // namespace
}  // namespace tavio
