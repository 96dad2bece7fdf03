#pragma once
// An application with a headless window (the sample race opened in it) of the benchmark's own (a state folder of
// its own, no display, the column store off), the event-loop turns it runs on, and the CPU
// time of the calling thread, which the GUI benchmarks measure their frames by.

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/tests/support/app_driver.h"

namespace bench_support {

inline double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct SampleApp {
  explicit SampleApp(const std::string& name) : state_dir(name) {}

  tavio::testing::ScopedStateDir state_dir;
  std::unique_ptr<tavio::platform::EventLoop> loop;
  std::unique_ptr<tavio::App> app;

  // Starts the application with its one headless window and no document.
  bool start() {
    ::unsetenv("DISPLAY");
    auto created = tavio::platform::EventLoop::create(true);
    if (!created) return false;
    loop = std::move(*created);
    tavio::LaunchOptions options;
    options.headless = true;
    app = std::make_unique<tavio::App>(std::move(options), tavio::AppState{});
    app->resumed(*loop);
    return app->main_window.has_value();
  }

  // Opens the document (the sample race unless given) and turns until it is installed and
  // `ready` holds too.
  template <class Ready>
  bool open(const std::filesystem::path& document, Ready ready) {
    ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
    if (!start()) return false;
    tavio::open_document(*app, document, false);
    return turn_until([&](tavio::App& a) { return !a.loader && a.document && ready(a); });
  }
  template <class Ready>
  bool open(Ready ready) {
    return open(std::filesystem::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3", ready);
  }
  bool open() {
    return open([](tavio::App&) { return true; });
  }

  // Runs event-loop turns until `done` holds (false when it did not within 30 seconds).
  template <class Done>
  bool turn_until(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      app->about_to_wait(*loop);
      if (done(*app)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

}  // namespace bench_support
