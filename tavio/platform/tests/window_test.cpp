/*
 * Tests the SDL-backed window layer on the shared Xvfb server that start_xvfb provides: window
 * attributes and fullscreen, the single monitor of that server's 1024x768 screen, and the loop's
 * redraw merging and timed wait. A font lookup test needs no display. Each window test opens its
 * loop through open_loop, which first points DISPLAY at the server, and only one loop may exist at
 * a time.
 */
#include <gtest/gtest.h>

#include "tavio/platform/fonts.h"
#include "tavio/platform/os_window.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio::platform {
namespace {

using namespace std::chrono_literals;

// Returns null after recording a failure, so callers check the result with ASSERT_TRUE. start_xvfb
// is called every time because it sets DISPLAY again on each call.
std::unique_ptr<EventLoop> open_loop() {
  if (testing::start_xvfb().empty()) {
    ADD_FAILURE() << "no X server for window tests";
    return nullptr;
  }
  auto loop = EventLoop::create();
  EXPECT_TRUE(loop.ok()) << loop.error();
  return loop.ok() ? std::move(*loop) : nullptr;
}

TEST(WindowTest, AttributesSizesAndTitles) {
  auto loop = open_loop();
  ASSERT_TRUE(loop);
  // While `loop` is alive, a second create fails.
  EXPECT_FALSE(EventLoop::create().ok());  // one loop at a time
  auto first = OsWindow::create(*loop, {"Orvan Tavio 3.0.0-alpha.4", {400, 300}, LogicalSize{200, 100},
                                        LogicalPosition{50, 60}, true});
  ASSERT_TRUE(first.ok()) << first.error();
  auto second = OsWindow::create(*loop, {"second", {640, 480}, std::nullopt, std::nullopt, true});
  ASSERT_TRUE(second.ok());
  EXPECT_NE((*first)->id(), 0u);
  EXPECT_NE((*first)->id(), (*second)->id());
  EXPECT_DOUBLE_EQ((*first)->scale_factor(), 1.0);
  EXPECT_EQ((*first)->inner_size().width, 400u);
  EXPECT_EQ((*first)->inner_size().height, 300u);
  auto position = (*first)->inner_position();
  ASSERT_TRUE(position);
  EXPECT_EQ(position->x, 50);
  EXPECT_EQ(position->y, 60);
  // set_title must accept and return non-ASCII text such as the em dash unchanged.
  EXPECT_EQ((*first)->title(), "Orvan Tavio 3.0.0-alpha.4");
  (*first)->set_title("race.tvd3 \u2014 Orvan Tavio 3.0.0-alpha.4");
  EXPECT_EQ((*first)->title(), "race.tvd3 \u2014 Orvan Tavio 3.0.0-alpha.4");
  EXPECT_FALSE((*first)->is_minimized());

  ASSERT_TRUE((*first)->set_fullscreen(true).ok());
  EXPECT_TRUE((*first)->is_fullscreen());
  ASSERT_TRUE((*first)->set_fullscreen(false).ok());
  EXPECT_FALSE((*first)->is_fullscreen());
}

TEST(WindowTest, MonitorsOfTheScreen) {
  auto loop = open_loop();
  ASSERT_TRUE(loop);
  const auto monitors = list_monitors(*loop);
  // The one monitor matches the 1024x768 screen that launch passes to Xvfb.
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].x, 0);
  EXPECT_EQ(monitors[0].y, 0);
  EXPECT_EQ(monitors[0].width, 1024);
  EXPECT_EQ(monitors[0].height, 768);
  // With value_or(1), a missing refresh rate or DPI passes; only a reported value must be
  // positive.
  EXPECT_GT(monitors[0].refresh_hz.value_or(1), 0);
  EXPECT_GT(monitors[0].dpi.value_or(1), 0);
  auto window = OsWindow::create(*loop, {"w", {300, 200}, std::nullopt, LogicalPosition{10, 10}, true});
  ASSERT_TRUE(window.ok());
  auto current = (*window)->current_monitor();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->width, 1024);
  EXPECT_EQ(current->refresh_hz, monitors[0].refresh_hz);
}

// Records each turn's time from about_to_wait and each RedrawRequested window, and calls on_turn
// with the turn's index, starting at 0.
class CountingHandler final : public LoopHandler {
 public:
  void resumed(EventLoop& loop) override { resumed_at = loop.now(); }
  void window_event(EventLoop&, WindowId window, const WindowEvent& event) override {
    if (std::holds_alternative<RedrawRequested>(event.kind)) redraws.push_back(window);
  }
  void about_to_wait(EventLoop& loop) override {
    turn_times.push_back(loop.now());
    // The index is size() - 1 because the time was pushed just before.
    if (on_turn) on_turn(loop, turn_times.size() - 1);
  }
  void exiting(EventLoop&) override { exited = true; }

  Instant resumed_at;
  std::vector<WindowId> redraws;
  std::vector<Instant> turn_times;
  std::function<void(EventLoop&, size_t)> on_turn;
  bool exited = false;
};

TEST(WindowTest, SdlLoopMergesRedrawsAndSleepsUntilTheDeadline) {
  auto loop = open_loop();
  ASSERT_TRUE(loop);
  auto window = OsWindow::create(*loop, {"w", {200, 100}, std::nullopt, std::nullopt, true});
  ASSERT_TRUE(window.ok());
  (*window)->request_redraw();
  (*window)->request_redraw();
  // Two window requests and one loop request for the same window must yield a single
  // RedrawRequested by the end of the first turn.
  loop->request_redraw((*window)->id());
  CountingHandler handler;
  Instant deadline;
  size_t redraws_after_first_turn = 0;
  handler.on_turn = [&](EventLoop& l, size_t turn) {
    if (turn == 0) {
      redraws_after_first_turn = handler.redraws.size();
      deadline = l.now() + 30ms;
      l.set_control_flow(ControlFlow::wait_until(deadline));
    }
    // Window-system events (exposure and the like) may end a wait early; the deadline turn
    // is the first one at or after it.
    if (turn > 0 && l.now() >= deadline) l.exit();
    // Ends the run after turn 100 whatever the clock says, so a wait that never ends cannot hang
    // the test.
    if (turn > 100) l.exit();
  };
  ASSERT_TRUE(loop->run(handler).ok());
  EXPECT_EQ(redraws_after_first_turn, 1u);
  EXPECT_TRUE(handler.exited);
  ASSERT_GE(handler.turn_times.size(), 2u);
  // The last turn falls at or after the deadline and within a second of it.
  EXPECT_GE(handler.turn_times.back(), deadline);
  EXPECT_LT(handler.turn_times.back(), deadline + 1s);
}

// Expects DejaVu Sans, DejaVu Sans Mono and Symbola to be installed; rfind(prefix, 0) == 0 checks
// that the error starts with the given text.
TEST(FontsTest, FindsInstalledFamiliesOnly) {
  auto files = find_gui_fonts();
  ASSERT_TRUE(files.ok()) << files.error();
  EXPECT_NE(files->proportional.find("DejaVuSans"), std::string::npos) << files->proportional;
  EXPECT_NE(files->monospace.find("DejaVuSansMono"), std::string::npos) << files->monospace;
  EXPECT_NE(files->symbols.find("Symbola"), std::string::npos) << files->symbols;
  auto missing = find_font_file("Tavio Nonexistent Sans");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("fonts: \"Tavio Nonexistent Sans\" is not installed", 0), 0u) << missing.error();
}

}  // namespace
}  // namespace tavio::platform
