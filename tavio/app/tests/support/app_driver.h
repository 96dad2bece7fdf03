#pragma once
// Runs an App on an event loop of the test's own, with a hook after every turn: tests and
// benchmarks use it to watch the application and to send it window events.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <memory>

#include "tavio/app/core/app.h"
#include "tavio/state/storage.h"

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

// A state folder of the test's own for the application's "state.json", removed afterwards.
class ScopedStateDir {
 public:
  explicit ScopedStateDir(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("ORVAN_TAVIO_STATE_DIR", dir_.c_str(), 1);
  }
  ~ScopedStateDir() {
    ::unsetenv("ORVAN_TAVIO_STATE_DIR");
    std::filesystem::remove_all(dir_);
  }
  const std::filesystem::path& path() const { return dir_; }
  // What the application saved, as the next run would load it.
  AppState saved() const { return load_app_state_from(dir_); }
  bool saved_file_exists() const { return std::filesystem::exists(dir_ / "state.json"); }

 private:
  std::filesystem::path dir_;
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
