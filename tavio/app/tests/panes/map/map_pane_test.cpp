// The map pane drawn in a headless window over the sample race: body, course, boats and the
// legend by their pixels; tracking, zoom, pan and double click through synthetic pointer input;
// the header badges and their menus through the actions they append.

#include <gtest/gtest.h>

#include <cmath>

#include "present/map/race_phase.h"
#include "present/map/wind_colouring.h"
#include "present/panes/pane_frame.h"
#include "present/tests/layout_test_support.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/tests/support/pane_area_driver.h"

namespace tavio {
namespace {
namespace map_pane_test {

using namespace present::testing_support;
using present::PaneKind;
using testing::actions_of;
using testing::PaneAreaDriver;
using testing::Rgb8;

// The playhead time every test starts from; the drag test seeks 120 past it to move the boats.
constexpr double k1050 = 1718448600.0;  // 2024-06-15T10:50:00Z
// The whole pane area, frame included. Tests place their pixels and pointers from body(), which
// pane_frame derives from this rect.
const present::Rect kArea{0, 0, 900, 640};

class MapPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The layout holds a single Map pane at index 0, so map_views, track_colourings and the layout
    // setters below are all keyed by 0. Nothing is drawn until a test calls pass().
    driver_ = std::make_unique<PaneAreaDriver>("map-pane", layout_of(pane(0, PaneKind::Map), 1));
    seek_playback(d().app(), k1050);
    d().set_area(kArea);
  }
  PaneAreaDriver& d() { return *driver_; }
  // This matches the body the pane draws only while the area stays kArea, as set in SetUp.
  present::Rect body() const { return present::pane_frame(kArea).body; }

  // Reads the image from the last capture(), so tests call pass() and then capture() first. Only
  // exact matches inside the body count, so blended edge pixels are missed; that is why the tests
  // check lower bounds such as > 20 rather than exact counts.
  int count_pixels(Rgb8 colour) {
    int n = 0;
    const present::Rect b = body();
    for (int y = static_cast<int>(b.y); y < static_cast<int>(b.y + b.height); ++y) {
      for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + b.width); ++x) n += d().pixel(x, y) == colour;
    }
    return n;
  }

  std::unique_ptr<PaneAreaDriver> driver_;
};

TEST_F(MapPaneTest, BodyCourseAndEveryBoatsMarkerInItsColour) {
  d().pass();
  d().capture();
  const present::Rect b = body();
  // The pixel 2 in from the body's left edge and 3 up from its bottom.
  EXPECT_EQ(d().pixel(static_cast<int>(b.x) + 2, static_cast<int>(b.y + b.height) - 3), (Rgb8{0x10, 0x14, 0x1A}));
  EXPECT_GT(count_pixels({0xFF, 0xD1, 0x2F}), 20);
  // The sample's boats: their own colours, bright enough to be drawn as they are.
  for (const Rgb8 colour : {Rgb8{0x1F, 0x77, 0xB4}, Rgb8{0xD6, 0x27, 0x28}, Rgb8{0x2C, 0xA0, 0x2C}}) {
    EXPECT_GT(count_pixels(colour), 15) << colour;
  }
  // No status line while tracking at zoom 1, and no record of the pane's view.
  EXPECT_FALSE(d().window().map_views.contains(0));
}

TEST_F(MapPaneTest, WheelZoomTracksUpToSixtyFourAndADoubleClickFitsAgain) {
  const present::Rect b = body();
  // The middle of the body, so wheel and clicks land on the map rather than the header.
  const float x = b.x + b.width / 2, y = b.y + b.height / 2;
  d().move(x, y);
  // Forty notches, each in its own pass. The check below expects the zoom to stop at 64 rather
  // than keep growing with further notches.
  for (int i = 0; i < 40; ++i) d().pass({platform::WheelTurned{0, 1}});
  // A pass with no input before the window's state is read.
  d().pass();
  ASSERT_TRUE(d().window().map_views.contains(0));
  EXPECT_EQ(d().window().map_views.at(0).tracking_zoom, 64);
  // Zooming keeps tracking, so no free view is recorded.
  EXPECT_FALSE(d().window().map_views.at(0).free_view);
  // Two press and release pairs, one event per pass, at the pointer left by move(). They are read
  // as a double click, which drops pane 0's view record, the same state as before any zoom.
  d().pass({platform::PointerButton{0, true}});
  d().pass({platform::PointerButton{0, false}});
  d().pass({platform::PointerButton{0, true}});
  d().pass({platform::PointerButton{0, false}});
  d().pass();
  EXPECT_FALSE(d().window().map_views.contains(0));
}

TEST_F(MapPaneTest, ADragLeavesTheViewFreeWhileTheBoatsMove) {
  const present::Rect b = body();
  const float x = b.x + b.width / 2, y = b.y + b.height / 2;
  // A drag of (60, 20) in two moves, ending with release.
  d().press(x, y);
  d().move(x + 40, y + 10);
  d().move(x + 60, y + 20);
  d().release();
  ASSERT_TRUE(d().window().map_views.contains(0));
  // Kept so that after seeking and a new pass, equality shows the free view was not re-centred on
  // the moved boats.
  const auto free = d().window().map_views.at(0).free_view;
  ASSERT_TRUE(free);
  seek_playback(d().app(), k1050 + 120);
  d().pass();
  EXPECT_EQ(d().window().map_views.at(0).free_view, free);
}

TEST_F(MapPaneTest, TacticalLiftsLegendBarsFollowTheShiftRamp) {
  present::Layout& layout = d().window().layout;
  layout.set_map_mode(0, present::MapMode::Tactical);
  layout.set_map_color_mode(0, present::MapColorMode::Lifts);
  d().pass();
  d().capture();
  // The pane's colouring cache, filled by the pass above.
  const auto& cache = d().window().track_colourings.at(0);
  ASSERT_TRUE(cache.colouring);
  const present::TrackColouring& c = *cache.colouring;
  ASSERT_TRUE(c.reference_twd);
  ASSERT_FALSE(c.boats.empty());
  // At 10:50 the first race sails upwind: "Header" on the left, "Lift" on the right.
  const auto span = present::tactical_span_at(d().app().document->model, k1050);
  ASSERT_TRUE(span);
  EXPECT_EQ(present::legend_leg_kind(span), 0);
  const present::Rect b = body();
  // The legend is anchored 8 points in from the body's bottom-right corner.
  const float right = b.x + b.width - 8, bottom = b.y + b.height - 8;
  // Three rows of 12, 14 and 14, plus 35 only when the colouring has both a width range and a
  // width label. Without them the height is 40, so bars_top = bottom - 28.
  const float height = 12 + 14 + 14 + (c.width_range && c.width_label ? 35 : 0);
  const float bars_top = bottom - height + 12;
  // Columns across the 154-point bar, whose left end is at right - 154.
  for (int j : {2, 40, 77, 120, 151}) {
    // The bar runs from -shift_scale to +shift_scale, sampled at each pixel's centre. For j = 2:
    // -s + 2s·(2.5/154) ≈ -0.968s. For j = 77: ≈ +0.006s, near zero.
    const present::PackedColour want = present::wind_shift_colour(-c.shift_scale + 2 * c.shift_scale * ((j + 0.5) / 154));
    // Row bars_top + 7 lies inside the bar.
    const Rgb8 got = d().pixel(static_cast<int>(right - 154 + j), static_cast<int>(bars_top + 7));
    EXPECT_EQ(got, (Rgb8{present::colour_red(want), present::colour_green(want), present::colour_blue(want)})) << j;
  }
}

TEST_F(MapPaneTest, BearingBadgeMenuAppendsTheChosenBearing) {
  d().pass();
  std::string text;
  for (const auto& label : d().labels()) {
    // "°" is two bytes in UTF-8, so a five-byte label such as "045°" matches. The last match wins.
    if (label.size() == 5 && label.substr(3) == "°") text = label;
  }
  ASSERT_FALSE(text.empty());
  // The first click opens the badge's menu; click_item on the entry then gives the actions that
  // click appended.
  d().click_item(text);
  const std::vector<Action> actions = d().click_item("North up");
  const auto chosen = actions_of<action::SetMapBearing>(actions);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].bearing, present::MapBearing::NorthUp);
}

TEST_F(MapPaneTest, TimeWindowBadgePresetsKeepTheOtherSide) {
  d().pass();
  ASSERT_TRUE(d().item("«60s"));
  ASSERT_TRUE(d().item("15s»"));
  d().click_item("«60s");
  // The preset comes from the before side's menu, so only before_secs changes, and after_secs
  // keeps the 15 shown on the other badge.
  const auto set = actions_of<action::SetPaneTimeWindow>(d().click_item("30s"));
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].before_secs, 30);
  EXPECT_EQ(set[0].after_secs, 15);
  EXPECT_EQ(set[0].which, 0);
  // The menu stays open after a preset.
  d().pass();
  // Another preset of the same menu, still drawn on the next pass.
  EXPECT_TRUE(d().item("2m"));
}

}  // namespace map_pane_test
}  // namespace
}  // namespace tavio
