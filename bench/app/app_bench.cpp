// The application's start-up to its first presented frame, how often an idle application with
// one open window wakes up, and opening a document: from `open_document` to the first frame
// drawn of it (against `tavio --dump` of the same document) and the wake-ups while it stands
// paused; the CPU time of a document window's frame with and without the menu bar. Windows are
// real ones on a private X server (Mesa's software GL); the headless runs draw on an EGL
// surfaceless device.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/quiet_stdout.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/tests/support/app_driver.h"
#include "tavio/platform/tests/support/xvfb.h"
#include "tavio/telemetry/telemetry.h"
#include "tools/sample_race/large_document.h"

namespace tavio {
namespace {

using Clock = std::chrono::steady_clock;

using bench_support::QuietStdout;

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

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

struct OpenedDocument {
  double open_to_first_frame = 0;  // seconds
  std::optional<double> open_to_first_picture;  // to the first decoded video frame shown
  double idle_wakeups_per_second = 0;
};

bool shows_a_picture(const App& app) {
  return app.document && std::any_of(app.document->sessions.begin(), app.document->sessions.end(),
                                     [](const PlaybackSession& session) { return session.presented > 0; });
}

// Opens `path` in a fresh application once its window has drawn: the time from `open_document`
// to the first frame drawn after the install and to the first video frame shown, then the
// turns per second over `idle` while the document stands paused and nothing asks for a repaint.
std::optional<OpenedDocument> open_and_idle(const std::filesystem::path& path, std::chrono::seconds idle) {
  QuietStdout quiet;
  auto loop = platform::EventLoop::create(false);
  if (!loop) return std::nullopt;
  App app(LaunchOptions{}, AppState{});
  std::optional<Clock::time_point> opened;
  std::optional<Clock::time_point> drawn;
  std::optional<Clock::time_point> settled;
  std::optional<Clock::time_point> pictured;
  std::uint64_t frames_at_install = 0;
  bool installed = false;
  bool failed = false;
  int idle_turns = 0;
  testing::AppDriver driver(app, [&](App& app, platform::EventLoop& loop) {
    const DocumentWindow& main = app.windows.at(*app.main_window);
    if (opened && !pictured && shows_a_picture(app)) pictured = Clock::now();
    if (!opened) {
      if (main.frames_drawn == 0) return;
      opened = Clock::now();
      open_document(app, path, false);
    } else if (!installed) {
      if (app.document) {
        installed = true;
        frames_at_install = main.frames_drawn;
      } else if (!app.loader) {
        failed = true;
        loop.exit();
      }
    } else if (!drawn) {
      if (main.frames_drawn > frames_at_install) drawn = Clock::now();
    } else if (!settled) {
      if (!main.needs_repaint && !main.gui_repaint_at && app.document->workers_done_seen) settled = Clock::now();
    } else {
      ++idle_turns;
      if (Clock::now() - *settled >= idle) loop.exit();
    }
  });
  if (!(*loop)->run(driver).ok() || app.fatal_error || failed || !settled) return std::nullopt;
  OpenedDocument result{seconds_between(*opened, *drawn), std::nullopt,
                        idle_turns / seconds_between(*settled, Clock::now())};
  if (pictured) result.open_to_first_picture = seconds_between(*opened, *pictured);
  return result;
}

// The wall time of `tavio --dump path` with its report sent to /dev/null.
std::optional<double> dump_seconds(const std::filesystem::path& path) {
  const std::string command = "'" TAVIO_PROGRAM "' --dump '" + path.string() + "' > /dev/null 2>&1";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  if (status != 0) return std::nullopt;
  return seconds_between(start, Clock::now());
}

// The large generated document (10 boats x 30 channels x 10 Hz x 12 h) opened into a window,
// against its document report; medians are compared. The sample race's open time and the time
// to its first video picture are reported beside them, and the wake-ups while it stands paused.
void BM_OpenDocumentToFirstFrame(benchmark::State& state) {
  if (platform::testing::start_xvfb().empty()) {
    state.SkipWithError("no X server");
    return;
  }
  testing::ScopedStateDir state_dir("tavio-bench-app-open");
  setenv("ORVAN_TAVIO_UPDATE_SIM", "unpackaged", 1);
  const std::filesystem::path large = std::filesystem::temp_directory_path() / "tavio-bench-large.tvd3";
  if (!std::filesystem::exists(large)) {
    if (auto status = tools::write_large_tvd3({}, large); !status.ok()) {
      state.SkipWithError(status.error().c_str());
      return;
    }
  }
  const std::filesystem::path sample = std::filesystem::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3";
  std::vector<double> opens;
  std::vector<double> dumps;
  std::vector<double> sample_opens;
  std::vector<double> sample_pictures;
  std::vector<double> wakeups;
  for (auto _ : state) {
    const std::optional<double> dump = dump_seconds(large);
    const std::optional<OpenedDocument> opened = open_and_idle(large, std::chrono::seconds(0));
    const std::optional<OpenedDocument> opened_sample = open_and_idle(sample, std::chrono::seconds(4));
    if (!dump || !opened || !opened_sample) {
      state.SkipWithError("a run failed");
      break;
    }
    dumps.push_back(*dump);
    opens.push_back(opened->open_to_first_frame);
    sample_opens.push_back(opened_sample->open_to_first_frame);
    if (opened_sample->open_to_first_picture) sample_pictures.push_back(*opened_sample->open_to_first_picture);
    wakeups.push_back(opened_sample->idle_wakeups_per_second);
    state.SetIterationTime(opened->open_to_first_frame);
  }
  unsetenv("ORVAN_TAVIO_UPDATE_SIM");
  if (opens.empty()) return;
  state.counters["open_ms"] = median(opens) * 1000;
  state.counters["dump_ms"] = median(dumps) * 1000;
  state.counters["ratio"] = median(opens) / median(dumps);
  state.counters["sample_open_ms"] = median(sample_opens) * 1000;
  if (!sample_pictures.empty()) state.counters["sample_picture_ms"] = median(sample_pictures) * 1000;
  state.counters["paused_wakeups_per_s"] = median(wakeups);
}
BENCHMARK(BM_OpenDocumentToFirstFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The UI thread's CPU time of one frame of a document window (the sample race, paused, drawn
// offscreen), with the menu bar attached and without it, in alternating blocks of one run; the
// medians of the blocks are compared.
void BM_DocumentWindowFrameWithAndWithoutMenuBar(benchmark::State& state) {
  testing::ScopedStateDir state_dir("tavio-bench-app-menu");
  setenv("ORVAN_TAVIO_UPDATE_SIM", "unpackaged", 1);
  const char* display = std::getenv("DISPLAY");
  const std::string saved_display = display ? display : "";
  unsetenv("DISPLAY");
  constexpr int kBlocks = 16;
  constexpr int kFramesPerBlock = 40;
  std::vector<double> with_bar;
  std::vector<double> without_bar;
  for (auto _ : state) {
    QuietStdout quiet;
    auto loop = platform::EventLoop::create(true);
    if (!loop) {
      state.SkipWithError(loop.error().c_str());
      break;
    }
    LaunchOptions options;
    options.headless = true;
    App app(std::move(options), AppState{});
    app.resumed(**loop);
    open_document(app, std::filesystem::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3", false);
    while (app.loader) app.about_to_wait(**loop);
    if (!app.document || !app.native_menu) {
      state.SkipWithError("the sample did not open");
      break;
    }
    const WindowId id = *app.main_window;
    for (int i = 0; i < 10; ++i) app.redraw_window(**loop, id);
    for (int block = 0; block < 2 * kBlocks; ++block) {
      const bool bar = block % 2 == 0;
      if (bar) {
        app.native_menu->attach(id);
      } else {
        app.native_menu->detach(id);
      }
      app.redraw_window(**loop, id);  // the layout settles for the bar's presence
      double cpu = 0;
      for (int frame = 0; frame < kFramesPerBlock; ++frame) {
        timespec before{};
        timespec after{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        app.redraw_window(**loop, id);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        cpu += (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
      }
      (bar ? with_bar : without_bar).push_back(cpu / kFramesPerBlock);
    }
    state.SetIterationTime(median(with_bar));
  }
  unsetenv("ORVAN_TAVIO_UPDATE_SIM");
  if (!saved_display.empty()) setenv("DISPLAY", saved_display.c_str(), 1);
  if (with_bar.empty() || without_bar.empty()) return;
  state.counters["with_bar_ms"] = median(with_bar) * 1000;
  state.counters["without_bar_ms"] = median(without_bar) * 1000;
  state.counters["ratio"] = median(with_bar) / median(without_bar);
}
BENCHMARK(BM_DocumentWindowFrameWithAndWithoutMenuBar)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
