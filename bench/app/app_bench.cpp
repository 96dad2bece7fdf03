// The application's start-up to its first presented frame, and how often an idle
// application with one open window wakes up. Windows are real ones on a private X server
// (Mesa's software GL); the headless start-up draws on an EGL surfaceless device.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tavio/app/app.h"
#include "tavio/app/tests/support/app_driver.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

using Clock = std::chrono::steady_clock;

// Sends the exit report to /dev/null while the application runs.
class QuietStdout {
 public:
  QuietStdout() : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

void startup_to_first_frame(benchmark::State& state, bool headless) {
  // What the runs save stays out of the user's own "state.json".
  testing::ScopedStateDir state_dir("tavio-bench-app");
  if (!headless && platform::testing::start_xvfb().empty()) {
    state.SkipWithError("no X server");
    return;
  }
  // A headless run needs no display: it runs without one, which is then given back.
  const char* display = std::getenv("DISPLAY");
  const std::string saved_display = display ? display : "";
  if (headless) unsetenv("DISPLAY");
  for (auto _ : state) {
    QuietStdout quiet;
    const auto start = Clock::now();
    Clock::time_point first_frame{};
    {
      auto loop = platform::EventLoop::create(headless);
      if (!loop) {
        state.SkipWithError(loop.error().c_str());
        return;
      }
      LaunchOptions options;
      options.headless = headless;
      App app(std::move(options), AppState{});
      testing::AppDriver driver(app, [&](App& app, platform::EventLoop& loop) {
        if (app.windows.at(*app.main_window).frames_drawn >= 1) {
          first_frame = Clock::now();
          loop.exit();
        }
      });
      if (!(*loop)->run(driver).ok() || app.fatal_error()) {
        state.SkipWithError("the application did not start");
        return;
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(first_frame - start).count());
  }
  if (!saved_display.empty()) setenv("DISPLAY", saved_display.c_str(), 1);
}

void BM_StartupToFirstPresentedFrame(benchmark::State& state) { startup_to_first_frame(state, false); }
BENCHMARK(BM_StartupToFirstPresentedFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StartupToFirstOffscreenFrame(benchmark::State& state) { startup_to_first_frame(state, true); }
BENCHMARK(BM_StartupToFirstOffscreenFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Turns of the event loop per second once the one window has drawn and its GUI is at rest.
void BM_IdleWakeupsPerSecond(benchmark::State& state) {
  if (platform::testing::start_xvfb().empty()) {
    state.SkipWithError("no X server");
    return;
  }
  testing::ScopedStateDir state_dir("tavio-bench-app-idle");
  constexpr auto kMeasured = std::chrono::seconds(4);
  double wakeups_per_second = 0;
  double frames_per_second = 0;
  for (auto _ : state) {
    QuietStdout quiet;
    auto loop = platform::EventLoop::create();
    if (!loop) {
      state.SkipWithError(loop.error().c_str());
      return;
    }
    App app(LaunchOptions{}, AppState{});
    std::optional<Clock::time_point> settled;
    int turns = 0;
    std::uint64_t frames_at_settle = 0;
    std::uint64_t frames = 0;
    testing::AppDriver driver(app, [&](App& app, platform::EventLoop& loop) {
      const DocumentWindow& main = app.windows.at(*app.main_window);
      if (!settled) {
        if (main.frames_drawn > 0 && !main.needs_repaint && !main.gui_repaint_at) {
          settled = Clock::now();
          frames_at_settle = main.frames_drawn;
        }
        return;
      }
      ++turns;
      frames = main.frames_drawn - frames_at_settle;
      if (Clock::now() - *settled >= kMeasured) loop.exit();
    });
    if (!(*loop)->run(driver).ok()) {
      state.SkipWithError("the loop failed");
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - *settled).count();
    wakeups_per_second = turns / seconds;
    frames_per_second = static_cast<double>(frames) / seconds;
  }
  state.counters["wakeups_per_s"] = wakeups_per_second;
  state.counters["frames_per_s"] = frames_per_second;
}
BENCHMARK(BM_IdleWakeupsPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
