// The application on a real display (a private X server): the main window opens, draws and
// closes on a close request, which ends the program.

#include <gtest/gtest.h>

#include "tavio/app/core/app.h"
#include "tavio/app/tests/support/app_driver.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

TEST(AppWindowTest, MainWindowOpensDrawsAndClosesOnRequest) {
  ASSERT_FALSE(platform::testing::start_xvfb().empty());
  testing::ScopedStateDir state_dir("tavio-app-window");
  auto loop = platform::EventLoop::create();
  ASSERT_TRUE(loop.ok()) << loop.error();
  std::uint64_t frames_before_close = 0;
  std::string title;
  platform::PhysicalSize size;
  std::string report;
  {
    App app(LaunchOptions{});
    testing::AppDriver driver(app, [&](App& app, platform::EventLoop&) {
      const DocumentWindow& main = app.windows.at(*app.main_window);
      if (main.frames_drawn >= 2 && frames_before_close == 0) {
        frames_before_close = main.frames_drawn;
        title = main.window->title();
        size = main.window->inner_size();
        testing::push_close_request(*app.main_window);
      }
    });
    ::testing::internal::CaptureStdout();
    const base::Status status = (*loop)->run(driver);
    report = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_TRUE(app.windows.empty());
    EXPECT_FALSE(app.last_focused_window);
    EXPECT_EQ(app.exit_code, 0);
    // The loop ended by itself after the close, within a few turns.
    EXPECT_LT(driver.turns(), 200);
  }
  EXPECT_GE(frames_before_close, 2u);
  EXPECT_EQ(title, "Orvan Tavio 3.0.0-alpha.4");
  EXPECT_EQ(size.width, 1280u);
  EXPECT_EQ(size.height, 760u);
  // The closed window's frames still count, and the last window was remembered for the next run.
  EXPECT_NE(report.find("redraws="), std::string::npos);
  EXPECT_NE(report.find(" windows=0\nno document open\n"), std::string::npos) << report;
  const AppState saved = state_dir.saved();
  ASSERT_EQ(saved.windows.size(), 1u);
  EXPECT_EQ((*saved.windows[0].frame)[2], 1280);
}

TEST(AppWindowTest, IdleWindowStopsDrawing) {
  ASSERT_FALSE(platform::testing::start_xvfb().empty());
  auto loop = platform::EventLoop::create();
  ASSERT_TRUE(loop.ok()) << loop.error();
  testing::ScopedStateDir state_dir("tavio-app-window");
  App app(LaunchOptions{});
  std::uint64_t frames_at_settle = 0;
  int settled_turns = 0;
  std::uint64_t frames_after = 0;
  Instant settle_at{};
  testing::AppDriver driver(app, [&](App& app, platform::EventLoop& loop) {
    const DocumentWindow& main = app.windows.at(*app.main_window);
    if (frames_at_settle == 0 && main.frames_drawn >= 3 && !main.needs_repaint && !main.gui_repaint_at) {
      frames_at_settle = main.frames_drawn;
      settle_at = loop.now();
    } else if (frames_at_settle != 0) {
      ++settled_turns;
      frames_after = main.frames_drawn;
      if (loop.now() - settle_at >= std::chrono::milliseconds(600)) testing::push_close_request(*app.main_window);
    }
  });
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE((*loop)->run(driver).ok());
  ::testing::internal::GetCapturedStdout();
  ASSERT_NE(frames_at_settle, 0u);
  EXPECT_EQ(frames_after, frames_at_settle);
  // Idle: no frames; the loop wakes every 250 ms (plus turns of the window system's own events).
  EXPECT_LE(settled_turns, 8);
}

}  // namespace
}  // namespace tavio
