#include <gtest/gtest.h>

#include <optional>

#include "present/map/map_view_state.h"
#include "present/panes/pane_frame.h"
#include "present/tests/layout_test_support.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/window_panes.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/tests/support/action_text.h"
#include "tavio/app/tests/support/pane_area_driver.h"

namespace tavio {
namespace {

using namespace present::testing_support;
using present::PaneKind;
using testing::actions_of;
using testing::PaneAreaDriver;
using testing::Rgb8;

constexpr Rgb8 kHighlight{120, 160, 255};

bool near(Rgb8 a, Rgb8 b, int tolerance = 6) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Two number panes side by side in a 1000 × 600 area: pane 0 left, pane 2 right.
present::Layout two_panes(float ratio = 0.5f) {
  return layout_of(split(1, present::SplitDir::H, ratio, pane(0, PaneKind::Number), pane(2, PaneKind::Number)), 3);
}

class PaneAreaTest : public ::testing::Test {
 protected:
  void open(present::Layout layout, present::Rect area = {0, 0, 1000, 600}) {
    driver_.reset();
    driver_ = std::make_unique<PaneAreaDriver>("pane-area", std::move(layout));
    driver_->set_area(area);
  }
  PaneAreaDriver& d() { return *driver_; }

  // Drags pane 0's header from a free spot of its strip to (x, y) and drops it there; gives every
  // action appended, with the pixels captured while hovering before the drop.
  std::vector<Action> drag_header_to(float x, float y) {
    std::vector<Action> all = d().press(300, 12);
    auto keep = [&](std::vector<Action> more) { all.insert(all.end(), more.begin(), more.end()); };
    keep(d().move(310, 40));
    keep(d().move(x, y));
    keep(d().move(x, y));
    d().capture();
    keep(d().release());
    keep(d().pass());
    return all;
  }

  std::unique_ptr<PaneAreaDriver> driver_;
};

TEST_F(PaneAreaTest, HeaderStripsAndBodiesLieWherePaneRectsPutThem) {
  open(two_panes());
  d().pass();
  d().capture();
  // Pane 2 spans x 500..1000: header strip from y 1 to 23, its bottom line on row 22.
  EXPECT_EQ(d().pixel(300, 5), (Rgb8{24, 24, 24}));
  EXPECT_EQ(d().pixel(800, 5), (Rgb8{24, 24, 24}));
  EXPECT_EQ(d().pixel(800, 22), (Rgb8{48, 48, 48}));
  EXPECT_EQ(d().pixel(800, 0), (Rgb8{0, 0, 0}));
  EXPECT_NE(d().pixel(800, 23), (Rgb8{48, 48, 48}));
}

TEST_F(PaneAreaTest, HeaderDroppedOnAnotherBodySwapsOnceAndOutlinesOnlyThatBody) {
  open(two_panes());
  const std::vector<Action> actions = drag_header_to(750, 300);
  const auto swaps = actions_of<action::SwapPanes>(actions);
  ASSERT_EQ(swaps.size(), 1u);
  EXPECT_EQ(swaps[0].a, 0u);
  EXPECT_EQ(swaps[0].b, 2u);
  EXPECT_EQ(actions.size(), 1u);
  // The hovered other body has the 2-point outline inside its edge; the dragged pane has none.
  EXPECT_TRUE(near(d().pixel(502, 300), kHighlight)) << d().pixel(502, 300);
  EXPECT_TRUE(near(d().pixel(998, 300), kHighlight)) << d().pixel(998, 300);
  EXPECT_FALSE(near(d().pixel(2, 300), kHighlight)) << d().pixel(2, 300);
}

TEST_F(PaneAreaTest, DropsOnItsOwnBodyAHeaderOrOutsideAppendNothing) {
  const struct {
    float x, y;
    const char* where;
  } drops[] = {{200, 300, "own body"}, {750, 12, "other header"}, {500, 300, "divider"}, {1100, 300, "outside"}};
  for (const auto& drop : drops) {
    SCOPED_TRACE(drop.where);
    open(two_panes());
    EXPECT_TRUE(drag_header_to(drop.x, drop.y).empty());
    EXPECT_FALSE(near(d().pixel(2, 300), kHighlight));
    EXPECT_FALSE(near(d().pixel(502, 300), kHighlight));
  }
}

TEST_F(PaneAreaTest, PressedPaneBecomesActiveAndIsOutlinedOnlyWithTwoPanes) {
  open(two_panes());
  EXPECT_TRUE(d().click(750, 300).empty());
  EXPECT_EQ(d().window().active_pane, 2u);
  d().capture();
  // A 1-point outline on the inner rectangle's edge (x 501).
  EXPECT_EQ(d().pixel(501, 300), kHighlight);
  EXPECT_EQ(d().pixel(998, 300), kHighlight);
  EXPECT_NE(d().pixel(1, 300), kHighlight);
  // Less than 1 point inside a pane's edge (x 500.5 lies on pane 2's outer point row) changes nothing.
  d().click(500.5f, 300);
  EXPECT_EQ(d().window().active_pane, 2u);

  open(layout_of(pane(0, PaneKind::Number), 1));
  d().click(400, 300);
  EXPECT_EQ(d().window().active_pane, 0u);
  d().capture();
  EXPECT_NE(d().pixel(1, 300), kHighlight);
}

TEST_F(PaneAreaTest, DividerDragKeepsItsLimitsAndSavesOnceAtRelease) {
  // A split 100 points wide: the ratio stays within [0.45, 0.55]; each pass moves it by the
  // pointer's movement over the extent.
  open(layout_of(split(1, present::SplitDir::H, 0.5f, pane(0, PaneKind::Number), pane(2, PaneKind::Number)), 3),
       present::Rect{0, 0, 100, 400});
  DocumentWindow& window = d().window();
  auto flags = [&] {
    const std::pair<bool, bool> read{window.layout_changed, window.layout_save};
    window.layout_changed = window.layout_save = false;
    return read;
  };
  d().move(50, 200);
  flags();
  const struct {
    float x;
    float ratio;
  } steps[] = {{80, 0.55f}, {90, 0.55f}, {20, 0.45f}, {22, 0.47f}};
  d().press(50, 200);
  flags();
  for (const auto& step : steps) {
    d().move(step.x, 200);
    EXPECT_NEAR(*window.layout.split_ratio(1), step.ratio, 1e-5) << step.x;
    EXPECT_EQ(flags(), std::make_pair(true, false)) << step.x;
  }
  d().release();
  EXPECT_EQ(flags(), std::make_pair(true, true));
  d().pass();
  EXPECT_EQ(flags(), std::make_pair(false, false));
}

// A press that lands where the pointer jumped to in the same pass (a tap, or a move and a press
// that arrive in one slow frame) starts a drag but moves nothing: only the pointer's movement
// while held drags a divider or the map.
TEST_F(PaneAreaTest, APressAfterThePointerJumpedMovesNothingUntilThePointerMoves) {
  open(two_panes(), present::Rect{0, 0, 100, 400});
  d().move(5, 390);
  d().press(50, 200);
  EXPECT_FLOAT_EQ(*d().window().layout.split_ratio(1), 0.5f);
  d().move(52, 200);
  EXPECT_NEAR(*d().window().layout.split_ratio(1), 0.52f, 1e-5);
  d().release();

  open(layout_of(pane(0, PaneKind::Map), 1));
  const std::optional<present::MapViewState::FreeView>& free_view = d().window().map_views[0].free_view;
  // Presses at `at` with the pointer coming from `from`, then drags 60 right and 30 down; gives
  // the view the press left.
  auto drag = [&](float from_x, float from_y, float at_x, float at_y) {
    d().move(from_x, from_y);
    d().press(at_x, at_y);
    const std::optional<present::MapViewState::FreeView> on_press = free_view;
    d().move(at_x + 60, at_y + 30);
    d().release();
    return on_press;
  };
  drag(400, 300, 400, 300);
  ASSERT_TRUE(free_view);
  const present::MapViewState::FreeView first = *free_view;
  EXPECT_EQ(drag(950, 550, 100, 80), first);
  const present::MapViewState::FreeView second = *free_view;
  drag(400, 300, 400, 300);
  // The drag after the jump moved the view as far as one without.
  EXPECT_NEAR(second.centre_x - first.centre_x, free_view->centre_x - second.centre_x, 1e-9);
  EXPECT_NEAR(second.centre_y - first.centre_y, free_view->centre_y - second.centre_y, 1e-9);
  EXPECT_NE(second.centre_x, first.centre_x);
}

TEST_F(PaneAreaTest, WhileLoadingEveryRememberedPaneIsGreyedOverLoading) {
  open(two_panes());
  d().loading_layout =
      layout_of(split(1, present::SplitDir::H, 0.5f, media_pane(0, "grp:1:media"), pane(2, PaneKind::Map)), 3);
  d().pass();
  d().capture();
  // Headers are drawn, every control disabled, and a press on any appends nothing.
  const std::vector<std::string> labels = d().labels();
  ASSERT_FALSE(labels.empty());
  for (const std::string& label : labels) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(d().item(label)->disabled);
    EXPECT_TRUE(d().click_item(label).empty());
  }
  EXPECT_EQ(d().pixel(300, 5), (Rgb8{24, 24, 24}));
  // The bodies carry the status background; no pane is active and nothing is outlined.
  EXPECT_EQ(d().pixel(100, 100), (Rgb8{28, 28, 28}));
  EXPECT_EQ(d().pixel(700, 100), (Rgb8{28, 28, 28}));
  EXPECT_TRUE(d().click(750, 300).empty());
  EXPECT_FALSE(d().window().active_pane);
}

TEST_F(PaneAreaTest, EmptyPaneOffersMediaWhenItsButtonFits) {
  open(layout_of(pane(0, PaneKind::Empty), 1), present::Rect{0, 0, 400, 300});
  d().pass();
  d().capture();
  EXPECT_EQ(d().pixel(20, 100), (Rgb8{28, 28, 28}));
  // The body runs from y 23 to 299: the button's middle lies 22 below the body's centre.
  const float centre_y = 23 + (299 - 23) * 0.5f;
  EXPECT_EQ(testing::action_texts(d().click(200, centre_y + 22)), (std::vector<std::string>{"OpenMediaWindow none"}));
  // A body 73 points high leaves no room for the button (it needs 4 points around it).
  open(layout_of(pane(0, PaneKind::Empty), 1), present::Rect{0, 0, 400, 2 + 22 + 73});
  EXPECT_TRUE(d().click(200, 23 + 73 * 0.5f + 22).empty());
}

TEST_F(PaneAreaTest, MediaPaneBodyAppendsItsRequestsToThePass) {
  open(layout_of(media_pane(0, "MediaGroup_onboard"), 1), present::Rect{0, 0, 640, 400});
  ASSERT_TRUE(d().run().turn_until([](App& app) { return app.document->workers_done->load(); }));
  // Inside the onboard camera's missing file: the body reads "cannot find" over "Locate…".
  seek_playback(d().app(), 1718448300.0);
  d().run().turn();
  d().pass();
  d().capture();
  int orange = 0;
  for (int y = 23; y < 211; ++y) {
    for (int x = 0; x < 640; ++x) orange += near(d().pixel(x, y), Rgb8{230, 170, 60}, 40) ? 1 : 0;
  }
  EXPECT_GT(orange, 30);
  // The button lies just below the body's centre (y 211); its press is the pass's action.
  const std::vector<Action> actions = d().click(320, 231);
  ASSERT_EQ(actions.size(), 1u);
  const auto* relink = std::get_if<action::RelinkMedia>(&actions[0]);
  ASSERT_NE(relink, nullptr);
  EXPECT_EQ(relink->path, "/media/sailing/2024-06-15/GX020042.MP4");
  EXPECT_TRUE(d().app().pending_actions.empty());
}

TEST_F(PaneAreaTest, PaintHistoryKeepsOneEntryPerLivePane) {
  open(two_panes());
  d().pass();
  EXPECT_EQ(d().window().paint_history.size(), 2u);
  EXPECT_FALSE(d().window().paint_history.at(0).samples.empty());
  ASSERT_TRUE(d().window().layout.close_pane(2).changed);
  d().pass();
  EXPECT_EQ(d().window().paint_history.size(), 1u);
  EXPECT_TRUE(d().window().paint_history.contains(0));
}

// The window's pass hands the pane area its inputs: while a document loads, the window's
// remembered layout is drawn greyed (one empty pane without one); with neither a document nor
// a load, the welcome text and no pane.
TEST(WindowPanesTest, WhileADocumentLoadsTheWindowsRememberedLayoutIsGreyed) {
  PaneAreaDriver d("window-panes");
  d.set_area(present::Rect{0, 0, 1000, 600});
  std::optional<std::filesystem::path> pending = std::filesystem::path("race.tvd3");
  const std::vector<MissingMediaEntry> missing;
  d.draw = [&](std::vector<Action>& actions) {
    const GuiText text(*d.app().gpu->fonts);
    draw_window_panes({d.app(), text, d.id(), ImVec2(0, 0), ImVec2(1000, 600), false, pending, missing, actions});
  };
  const auto header_and_bodies = [&] {
    d.pass();
    d.capture();
    return std::array{d.pixel(300, 5), d.pixel(100, 100), d.pixel(700, 100)};
  };
  constexpr Rgb8 kStrip{24, 24, 24}, kStatus{28, 28, 28};

  // Every control is greyed; the kind pickers tell the panes drawn.
  const auto greyed_pickers = [&] {
    std::size_t pickers = 0;
    for (const TracedItem& item : d.trace().items) {
      EXPECT_TRUE(item.disabled) << item.label;
      pickers += item.label == "pane-picker" ? 1 : 0;
    }
    return pickers;
  };

  d.window().remembered_layout = two_panes().to_persisted({});
  EXPECT_EQ(header_and_bodies(), (std::array{kStrip, kStatus, kStatus}));
  EXPECT_EQ(greyed_pickers(), 2u);
  EXPECT_TRUE(d.click(750, 300).empty());

  d.window().remembered_layout.reset();
  EXPECT_EQ(header_and_bodies(), (std::array{kStrip, kStatus, kStatus}));
  EXPECT_EQ(greyed_pickers(), 1u);

  pending.reset();
  const auto welcome = header_and_bodies();
  EXPECT_NE(welcome[0], kStrip);
  EXPECT_NE(welcome[1], kStatus);
  EXPECT_TRUE(d.trace().items.empty());
}

}  // namespace
}  // namespace tavio
