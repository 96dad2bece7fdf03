#pragma once
// Runs an App on an event loop of the test's own, with a hook after every turn: tests and
// benchmarks use it to watch the application and to send it window events.

#include <functional>
#include <memory>

#include "tavio/app/app.h"

namespace tavio::testing {

class AppDriver final : public platform::LoopHandler {
 public:
  // Called after each turn's own end-of-turn work.
  using TurnHook = std::function<void(App& app, platform::EventLoop& loop)>;

  AppDriver(App& app, TurnHook hook) : app_(app), hook_(std::move(hook)) {}

  void resumed(platform::EventLoop& loop) override { app_.resumed(loop); }
  void window_event(platform::EventLoop& loop, WindowId id, const platform::WindowEvent& event) override {
    app_.window_event(loop, id, event);
  }
  void about_to_wait(platform::EventLoop& loop) override {
    ++turns_;
    app_.about_to_wait(loop);
    if (hook_ && !loop.exit_requested()) hook_(app_, loop);
  }
  void exiting(platform::EventLoop& loop) override { app_.exiting(loop); }

  int turns() const { return turns_; }

 private:
  App& app_;
  TurnHook hook_;
  int turns_ = 0;
};

// Keeps what the application records and saves where the test can still read it afterwards.
class SharedState final : public StatePort {
 public:
  struct Store {
    std::vector<RememberedWindow> windows;
    int saves = 0;
  };
  explicit SharedState(std::shared_ptr<Store> store) : store_(std::move(store)) {}
  std::vector<RememberedWindow> windows() const override { return store_->windows; }
  void set_windows(std::vector<RememberedWindow> windows) override { store_->windows = std::move(windows); }
  void save() override { ++store_->saves; }
  std::string install_id() override { return "5b0c1f2e-0000-4000-8000-00000000000a"; }

 private:
  std::shared_ptr<Store> store_;
};

// Asks the window system to close the window, as its close button does.
inline void push_close_request(WindowId id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = id;
  SDL_PushEvent(&event);
}

}  // namespace tavio::testing
