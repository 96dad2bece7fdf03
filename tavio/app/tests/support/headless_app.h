#pragma once
// A headless application of the test's own: its main window made on an offscreen event loop,
// a state folder of its own, scripted dialogs whose boxes the test reads, and turns run one
// at a time.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/turn/execute_action.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/tests/support/app_driver.h"
#include "tavio/platform/dialogs.h"

namespace tavio::testing {

inline std::filesystem::path sample_document(const char* name = "race.tvd3") {
  return std::filesystem::path(TAVIO_SOURCE_DIR) / "samples" / name;
}

class HeadlessApp {
 public:
  explicit HeadlessApp(const std::string& name, AppState initial = {}, LaunchOptions options = {})
      : state_dir_(name) {
    ::unsetenv("DISPLAY");
    auto loop = platform::EventLoop::create(true);
    EXPECT_TRUE(loop.ok()) << loop.error();
    loop_ = std::move(*loop);
    options.headless = true;
    app_ = std::make_unique<App>(std::move(options), std::move(initial));
    auto dialogs = std::make_unique<platform::ScriptedDialogs>();
    dialogs_ = dialogs.get();
    app_->dialogs = std::move(dialogs);
  }
  ~HeadlessApp() {
    app_.reset();
    loop_.reset();
  }

  App& app() { return *app_; }
  platform::EventLoop& loop() { return *loop_; }
  platform::ScriptedDialogs& dialogs() { return *dialogs_; }
  const ScopedStateDir& state_dir() const { return state_dir_; }

  void resume() { app_->resumed(*loop_); }
  void turn() { app_->about_to_wait(*loop_); }
  // Queues the actions for window `target` (for the application without one) and runs one
  // drain of the queue.
  void drain(std::vector<Action> actions, std::optional<WindowId> target) {
    for (Action& action : actions) {
      if (target) {
        push_action(*app_, *target, std::move(action));
      } else {
        app_->pending_actions.push_back({AppTarget{}, std::move(action)});
      }
    }
    run_pending_actions(*app_, *loop_);
  }
  // Runs turns until `done` holds (false when it did not within the time).
  bool turn_until(const std::function<bool(App&)>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      turn();
      if (done(*app_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Runs turns until no document load is in flight.
  bool settle_load() {
    return turn_until([](App& app) { return !app.loader.has_value(); });
  }
  // Resumes, opens the sample race and waits for it to be installed; the load's log lines are
  // swallowed.
  void open_sample() {
    resume();
    open_document(*app_, sample_document(), false);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(settle_load());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app_->document);
  }

 private:
  ScopedStateDir state_dir_;
  std::unique_ptr<platform::EventLoop> loop_;
  std::unique_ptr<App> app_;
  platform::ScriptedDialogs* dialogs_ = nullptr;
};

}  // namespace tavio::testing
