// The application's start-up to its first presented frame, and how often an idle
// application with one open window wakes up. Windows are real ones on a private X server
// (Mesa's software GL); the headless start-up draws on an EGL surfaceless device.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tavio/app/app.h"
#include "tavio/app/tests/support/app_driver.h"
#include "tavio/platform/tests/support/xvfb.h"
#include "tavio/telemetry/telemetry.h"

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
      if (!(*loop)->run(driver).ok() || app.fatal_error) {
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

// One start-up to the first presented frame, in seconds; none when the application did not start.
std::optional<double> first_frame_seconds(Clock::time_point start) {
  QuietStdout quiet;
  Clock::time_point first_frame{};
  auto loop = platform::EventLoop::create(false);
  if (!loop) return std::nullopt;
  App app(LaunchOptions{}, AppState{});
  testing::AppDriver driver(app, [&](App& app, platform::EventLoop& loop) {
    if (app.windows.at(*app.main_window).frames_drawn >= 1) {
      first_frame = Clock::now();
      loop.exit();
    }
  });
  if (!(*loop)->run(driver).ok() || app.fatal_error) return std::nullopt;
  return std::chrono::duration<double>(first_frame - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Start-up to the first frame with the crash-report client started first, 20 crash envelopes
// waiting in its spool and a service that cannot be reached, against the same start-up without
// any client; the two alternate, and so does which of them goes first. Medians, since other
// work on the machine makes single start-ups vary.
void BM_StartupWithSpooledCrashes(benchmark::State& state) {
  if (platform::testing::start_xvfb().empty()) {
    state.SkipWithError("no X server");
    return;
  }
  testing::ScopedStateDir app_state("tavio-bench-app-spool");
  // The package manager is not asked: its helper programs would run beside the start-ups.
  setenv("ORVAN_TAVIO_UPDATE_SIM", "unpackaged", 1);
  const std::filesystem::path state_dir =
      std::filesystem::temp_directory_path() / ("tavio-bench-spool-" + std::to_string(::getpid()));
  telemetry::ClientSettings settings;
  // An address no packet reaches: each post waits for its connect time-out.
  settings.dsn = telemetry::parse_dsn("https://0123456789abcdef0123456789abcdef@10.255.255.1/1");
  settings.release = telemetry::ReleaseInfo{"tavio@3.0.0-alpha.4", "0", "production"};
  std::vector<double> with_client;
  std::vector<double> without_client;
  std::vector<double> ratios;
  for (auto _ : state) {
    std::filesystem::remove_all(state_dir);
    std::filesystem::create_directories(state_dir / "crash-spool");
    for (int i = 0; i < 20; ++i) {
      const auto name = std::to_string(1718448000000 + i) + "-1.envelope";
      std::FILE* file = std::fopen((state_dir / "crash-spool" / name).c_str(), "w");
      std::fputs("{}\n{\"type\":\"event\"}\n{\"level\":\"fatal\"}\n", file);
      std::fclose(file);
    }
    auto with_spool = [&] {
      const auto start = Clock::now();
      auto guard = telemetry::start_client(settings, state_dir);
      return first_frame_seconds(start);
      // The client's close (up to 2 s for what is queued) comes after the measured frame.
    };
    std::optional<double> spooled;
    std::optional<double> plain;
    if (with_client.size() % 2 == 0) {
      spooled = with_spool();
      plain = first_frame_seconds(Clock::now());
    } else {
      plain = first_frame_seconds(Clock::now());
      spooled = with_spool();
    }
    if (!spooled || !plain) {
      state.SkipWithError("the application did not start");
      break;
    }
    with_client.push_back(*spooled);
    without_client.push_back(*plain);
    ratios.push_back(*spooled / *plain);
    state.SetIterationTime(*spooled);
  }
  std::filesystem::remove_all(state_dir);
  unsetenv("ORVAN_TAVIO_UPDATE_SIM");
  if (ratios.empty()) return;
  state.counters["spooled_ms"] = median(with_client) * 1000;
  state.counters["plain_ms"] = median(without_client) * 1000;
  state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_StartupWithSpooledCrashes)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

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
