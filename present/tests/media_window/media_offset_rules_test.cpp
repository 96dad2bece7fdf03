#include "present/media_window/media_offset_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace present {
namespace {

using std::chrono::milliseconds;

const SteadyInstant kPress{std::chrono::seconds(1000)};

// Frames every 16 ms from the press to `until`, holding `held`; the instants of the repeats.
std::vector<int> repeats_while_holding(NudgeHold& hold, double held, int until_ms) {
  std::vector<int> at;
  for (int t = 0; t <= until_ms; t += 16) {
    const std::uint32_t due = hold.due_repeats(held, kPress + milliseconds(t));
    for (std::uint32_t i = 0; i < due; ++i) at.push_back(t);
  }
  return at;
}

TEST(NudgeHold, HoldingOneSecondRepeatsFromFourHundredMillisecondsEveryEighty) {
  NudgeHold hold;
  // The frames come every 16 ms, so each repeat lands on the first frame at or after it is due.
  const std::vector<int> at = repeats_while_holding(hold, 1.0, 1000);
  EXPECT_EQ(at, (std::vector<int>{400, 480, 560, 640, 720, 800, 880, 960}));
  EXPECT_EQ(collect_nudges(std::nullopt, false, 1.0, 8), std::vector<double>(8, 1.0));
  // Releasing: the click that ends a hold which repeated is not counted again.
  const bool suppress = hold.next_repeat.has_value() && hold.repeated;
  EXPECT_EQ(hold.due_repeats(std::nullopt, kPress + milliseconds(1010)), 0u);
  EXPECT_FALSE(hold.next_repeat.has_value());
  EXPECT_TRUE(collect_nudges(1.0, suppress, std::nullopt, 0).empty());
}

TEST(NudgeHold, AShortClickGivesOneNudge) {
  NudgeHold hold;
  EXPECT_TRUE(repeats_while_holding(hold, 1.0, 390).empty());
  const bool suppress = hold.next_repeat.has_value() && hold.repeated;
  EXPECT_FALSE(suppress);
  hold.due_repeats(std::nullopt, kPress + milliseconds(399));
  EXPECT_EQ(collect_nudges(1.0, suppress, std::nullopt, 0), std::vector<double>{1.0});
}

TEST(NudgeHold, ALateFrameGivesAtMostFourAndTheNextIsDueEightyMillisecondsLater) {
  NudgeHold hold;
  EXPECT_EQ(hold.due_repeats(1.0, kPress), 0u);
  EXPECT_EQ(hold.due_repeats(1.0, kPress + milliseconds(500)), 2u);  // 400 and 480
  EXPECT_EQ(hold.due_repeats(1.0, kPress + milliseconds(1000)), 4u);
  EXPECT_EQ(hold.next_repeat, kPress + milliseconds(1080));
  EXPECT_EQ(hold.due_repeats(1.0, kPress + milliseconds(1079)), 0u);
  EXPECT_EQ(hold.due_repeats(1.0, kPress + milliseconds(1080)), 1u);
}

TEST(NudgeHold, AnotherHeldAmountStartsTheDelayAgain) {
  NudgeHold hold;
  repeats_while_holding(hold, 0.04, 500);
  EXPECT_TRUE(hold.repeated);
  EXPECT_EQ(hold.due_repeats(1.0 / 30, kPress + milliseconds(510)), 0u);
  EXPECT_FALSE(hold.repeated);
  EXPECT_EQ(hold.next_repeat, kPress + milliseconds(910));
  // A held amount that is not a number restarts on every frame and never repeats.
  NudgeHold odd;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(odd.due_repeats(nan, kPress), 0u);
  EXPECT_EQ(odd.due_repeats(nan, kPress + milliseconds(900)), 0u);
}

TEST(OffsetAdjusterTexts, FrameSteps) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string fallback = "One frame = 0.0400 s. This source declares no usable frame rate, so 25 fps is assumed.";
  for (double fps : {0.0, 0.5, std::numeric_limits<double>::quiet_NaN(), inf, -25.0}) {
    EXPECT_EQ(frame_step(fps), 0.04) << fps;
    EXPECT_EQ(frame_step_hint(fps), fallback) << fps;
  }
  EXPECT_EQ(frame_step(1), 1.0);
  EXPECT_EQ(frame_step(29.97), 1 / 29.97);
  EXPECT_EQ(frame_step_hint(29.97), "One frame = 0.0334 s, at 29.97 fps.");
  EXPECT_EQ(frame_step_hint(25), "One frame = 0.0400 s, at 25 fps.");
  EXPECT_EQ(frame_step_hint(23.976), "One frame = 0.0417 s, at 23.976 fps.");
}

TEST(OffsetAdjusterTexts, OffsetAndScopeLines) {
  EXPECT_EQ(group_offset_line({1.5, 1.5}), "Offset: +1.500 s");
  EXPECT_EQ(group_offset_line({-2, 0.25, std::nan("")}), "Offset: mixed, -2.000 s to +0.250 s");
  EXPECT_EQ(group_offset_line({0, 0}), "Offset: +0.000 s");
  EXPECT_EQ(group_offset_line({}), "Offset: none");

  EXPECT_EQ(offset_scope_line(false, true, "a.mp4", "Bow"), "This pane is not one of the document's media groups.");
  EXPECT_EQ(offset_scope_line(true, true, "a.mp4", "Bow"), "Moves every asset in “Bow”.");
  EXPECT_EQ(offset_scope_line(true, false, std::nullopt, "Bow"), "Moves every asset in “Bow”.");
  EXPECT_EQ(offset_scope_line(true, false, "a.mp4", "Bow"), "Moves “a.mp4” alone, not the rest of “Bow”.");
  EXPECT_EQ(offset_scope_checkbox_label("a.mp4"), "Adjust offset for all assets in group (else just a.mp4)");
  EXPECT_EQ(offset_scope_checkbox_label(std::nullopt), "Adjust offset for all assets in group");
}

TEST(OffsetAdjusterPanel, Placement) {
  // A panel 258 high over a pane 600 high: its bottom at 642, so its top at 384.
  const PanelBox pane{100, 50, 800, 600};
  EXPECT_EQ(offset_panel_anchor(pane, 258), (PanelAnchor{500, 642, 1}));
  EXPECT_EQ(offset_panel_anchor(pane, 592), (PanelAnchor{500, 642, 1}));
  // A pane lower than the panel keeps the panel's top at the pane's top.
  EXPECT_EQ(offset_panel_anchor(pane, 593), (PanelAnchor{500, 50, 0}));
  EXPECT_EQ(offset_panel_anchor({0, 40, 300, 100}, 258), (PanelAnchor{150, 40, 0}));
  EXPECT_TRUE(panel_size_settled(479.3f, 258.3f, 479, 258));
  EXPECT_FALSE(panel_size_settled(479.4f, 258.4f, 479, 258));
}

// Where the panel's edges come to lie: its place from the anchor, by the share of its size.
PanelBox placed_box(const PanelAnchor& at, float width, float height) {
  return {at.x - width * at.pivot_x, at.y - height * at.pivot_y, width, height};
}

TEST(OffsetAdjusterPanel, TheFirstPlaceIsCentredOnThePaneThenKeptInsideTheWindow) {
  // A window of 560 by 720 points, the menu bar's 19 along its top; the panel 479 by 258.
  const PanelBox narrow_window{0, 19, 560, 701};
  const PanelBox wide_window{0, 19, 1280, 741};
  const struct {
    const char* name;
    PanelBox window;
    PanelBox pane;
    float width;
    float height;
    PanelBox expected;  // the panel's edges
  } cases[] = {
      // Centred on a wide pane, nothing moves.
      {"a pane with room", wide_window, {100, 50, 800, 600}, 479, 258, {260.5f, 384, 479, 258}},
      // The left pane of a narrow window: centred at 141 it would start at -98.5.
      {"the narrow left pane of a narrow window", narrow_window, {1, 60, 280, 560}, 479, 258, {0, 354, 479, 258}},
      // After one split of the left half, the left pane is a quarter of the window.
      {"the left pane after one split", wide_window, {1, 60, 318, 580}, 479, 258, {0, 374, 479, 258}},
      {"a pane at the right edge", wide_window, {960, 60, 320, 580}, 479, 258, {801, 374, 479, 258}},
      // Narrower than the panel: its left edge stays visible, its right goes past the window's.
      {"a window narrower than the panel", {0, 19, 400, 701}, {200, 60, 200, 560}, 479, 258, {0, 354, 479, 258}},
      // A pane near the window's bottom, too low for the panel: its top at the pane's top would
      // put its bottom past the window's, so it rises until its bottom meets the window's.
      {"a low pane at the window's bottom", wide_window, {0, 620, 640, 120}, 479, 258, {80.5f, 502, 479, 258}},
      // Lower than the panel: its top (its title) stays below the menu bar.
      {"a window lower than the panel", {0, 19, 560, 200}, {0, 40, 560, 179}, 479, 258, {40.5f, 19, 479, 258}},
      {"a window smaller than the panel", {0, 19, 300, 150}, {0, 40, 300, 129}, 479, 258, {0, 19, 479, 258}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PanelAnchor centred = offset_panel_anchor(c.pane, c.height);
    const PanelAnchor kept = keep_panel_inside(centred, c.width, c.height, c.window);
    const PanelBox box = placed_box(kept, c.width, c.height);
    EXPECT_FLOAT_EQ(box.x, c.expected.x);
    EXPECT_FLOAT_EQ(box.y, c.expected.y);
  }
}

// An edge holds the panel by the pivot, so a panel that takes another size in the pass that
// shows it still lies against that edge.
TEST(OffsetAdjusterPanel, AnEdgeHoldsThePanelAtTheSizeItTakes) {
  const PanelBox window{0, 19, 560, 701};
  const PanelAnchor left = keep_panel_inside(offset_panel_anchor({1, 60, 280, 560}, 258), 479, 258, window);
  EXPECT_EQ(left, (PanelAnchor{0, 612, 1, 0}));
  EXPECT_FLOAT_EQ(placed_box(left, 520, 270).x, 0);
  const PanelAnchor right = keep_panel_inside(offset_panel_anchor({400, 60, 160, 560}, 258), 479, 258, window);
  EXPECT_EQ(right, (PanelAnchor{560, 612, 1, 1}));
  EXPECT_FLOAT_EQ(placed_box(right, 520, 270).x + 520, 560);
  // Centred with room to spare, it stays centred.
  EXPECT_EQ(keep_panel_inside(offset_panel_anchor({0, 60, 560, 560}, 258), 479, 258, window),
            (PanelAnchor{280, 612, 1, 0.5f}));
}

}  // namespace
}  // namespace present
