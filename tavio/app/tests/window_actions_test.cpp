// The window commands: full screen and minimise act on the window the command was meant for
// and never on the settings window or without a window.

#include "tavio/app/commands/window_actions.h"

#include <gtest/gtest.h>

#include "tavio/app/app.h"
#include "tavio/app/commands/action_queue.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using testing::HeadlessApp;

class WindowActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<HeadlessApp>("tavio-window-actions");
    run_->resume();
  }
  App& app() { return run_->app(); }
  platform::OsWindow& main_os_window() { return *app().windows.at(*app().main_window).window; }
  void run(std::vector<Action> actions, std::optional<WindowId> target) {
    for (Action& action : actions) {
      if (target) {
        push_action(app(), *target, std::move(action));
      } else {
        app().pending_actions.push_back({AppTarget{}, std::move(action)});
      }
    }
    run_pending_actions(app(), run_->loop());
  }

  std::unique_ptr<HeadlessApp> run_;
};

TEST_F(WindowActionsTest, FullScreenTogglesTheTargetWindow) {
  const WindowId main = *app().main_window;
  run({action::ToggleFullscreen{}}, main);
  EXPECT_TRUE(main_os_window().is_fullscreen());
  // Twice in one drain: as it was.
  run({action::ToggleFullscreen{}, action::ToggleFullscreen{}}, main);
  EXPECT_TRUE(main_os_window().is_fullscreen());
  run({action::ToggleFullscreen{}}, main);
  EXPECT_FALSE(main_os_window().is_fullscreen());
  // No window, or a window that has closed: nothing.
  run({action::ToggleFullscreen{}}, std::nullopt);
  run({action::ToggleFullscreen{}}, 9999);
  EXPECT_FALSE(main_os_window().is_fullscreen());
}

TEST_F(WindowActionsTest, TheSettingsWindowIsNoTargetOfWindowCommands) {
  run({action::OpenSettings{}}, std::nullopt);
  ASSERT_TRUE(app().settings_window);
  const WindowId settings = app().settings_window->window->id();
  run({action::MinimizeWindow{}, action::ToggleFullscreen{}}, settings);
  EXPECT_FALSE(app().settings_window->window->is_minimized());
  EXPECT_FALSE(app().settings_window->window->is_fullscreen());
  // The offscreen window system keeps no minimised state: the document window's side is
  // checked with a real window system by the program's test.
}

}  // namespace
}  // namespace tavio
