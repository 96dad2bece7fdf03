// The application's save of the open document against copying the same file: `save_document`
// in place on the large generated document (10 boats x 30 channels x 10 Hz x 12 h), opened
// in a headless application, beside `cp` of the file followed by `sync`; and the media changes
// after a media edit (`apply_media_changes`) on the sample race, on the UI thread, against one
// frame at 60 Hz.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "base/thread_arenas.h"
#include "bench/support/child_run.h"
#include "datasource/colstore/instance.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/commands/document_save.h"
#include "tavio/app/commands/media_changes.h"
#include "tavio/app/tests/support/app_driver.h"
#include "bench/support/large_document.h"

namespace fs = std::filesystem;
using bench_support::seconds_since;

namespace {

// A headless application with its window, the document at `path` installed.
struct OpenApp {
  std::unique_ptr<tavio::platform::EventLoop> loop;
  std::unique_ptr<tavio::App> app;
};

std::optional<OpenApp> open_headless(const fs::path& path) {
  ::unsetenv("DISPLAY");
  auto loop = tavio::platform::EventLoop::create(true);
  if (!loop) return std::nullopt;
  tavio::LaunchOptions options;
  options.headless = true;
  OpenApp run{std::move(*loop), std::make_unique<tavio::App>(std::move(options), tavio::AppState{})};
  run.app->resumed(*run.loop);
  tavio::open_document(*run.app, path, false);
  while (run.app->loader) {
    run.app->about_to_wait(*run.loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!run.app->document) return std::nullopt;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // As the program's start does: no worker shares the UI thread's allocator arena.
  base::give_each_thread_its_own_arena();
  const fs::path path = argc > 1 ? fs::path(argv[1]) : fs::path("large.tvd3");
  if (!bench_support::ensure_large_document(path)) return 1;
  tavio::testing::ScopedStateDir state_dir("tavio-bench-save");
  auto instance = datasource::open_colstore_instance();
  if (!instance) return 1;
  datasource::set_colstore_instance_dir(instance->folder());

  // Copying the file and putting it on the storage device: what an atomic save must at least do.
  const fs::path copy = fs::path(path).replace_filename("large-copy.tvd3");
  std::system("sync");
  const bench_support::ChildRun cp =
      bench_support::run_command("cp '" + path.string() + "' '" + copy.string() + "' && sync");
  fs::remove(copy);
  if (!cp.ok) return 1;

  {
    std::optional<OpenApp> run = open_headless(path);
    if (!run) {
      std::fprintf(stderr, "could not open %s\n", path.c_str());
      return 1;
    }
    std::system("sync");
    const std::string load_before = bench_support::load_average();
    const auto start = std::chrono::steady_clock::now();
    const bool saved = tavio::save_document(*run->app, false);
    const double save_s = seconds_since(start);
    if (!saved) return 1;
    std::printf("save_document in place of %.1f MiB (load average %s): %.2f s; cp + sync %.2f s; ratio %.2f\n",
                static_cast<double>(fs::file_size(path)) / 1048576.0, load_before.c_str(), save_s, cp.wall_s,
                save_s / cp.wall_s);
  }

  {
    std::optional<OpenApp> run = open_headless(fs::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3");
    if (!run) return 1;
    std::vector<double> ms;
    for (int i = 0; i < 30; ++i) {
      const auto start = std::chrono::steady_clock::now();
      tavio::apply_media_changes(*run->app);
      ms.push_back(seconds_since(start) * 1000);
      run->app->about_to_wait(*run->loop);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("apply_media_changes on the sample race (30 runs, load average %s): median %.2f ms, max %.2f ms "
                "(one 60 Hz frame: 16.67 ms)\n",
                bench_support::load_average().c_str(), median(ms), *std::max_element(ms.begin(), ms.end()));
  }
  datasource::set_colstore_instance_dir(std::nullopt);
  return 0;
}
