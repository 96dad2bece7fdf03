// The GUI pass of a document window with the sample race open, 1280 × 760, without the panes'
// bodies: the transport bar with its width plan, the timeline panel, the missing-media bar and
// the pane area's frame. Its CPU per frame against a tenth of a 60 Hz frame.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "tavio/app/app.h"
#include "tavio/app/chrome/document_window_ui.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/tests/support/app_driver.h"

namespace tavio {
namespace {

using Clock = std::chrono::steady_clock;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_WindowPassWithoutPanes(benchmark::State& state) {
  testing::ScopedStateDir state_dir("tavio-bench-window-pass");
  ::unsetenv("DISPLAY");
  ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
  auto loop = platform::EventLoop::create(true);
  if (!loop) return state.SkipWithError("no event loop");
  LaunchOptions options;
  options.headless = true;
  App app(std::move(options), AppState{});
  app.resumed(**loop);
  open_document(app, std::filesystem::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3", false);
  const auto end = Clock::now() + std::chrono::seconds(30);
  while ((app.loader || !app.document) && Clock::now() < end) {
    app.about_to_wait(**loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!app.document) return state.SkipWithError("the sample race did not open");
  const WindowId id = *app.main_window;
  DocumentWindow& window = app.windows.at(id);
  const GuiText text(*app.gpu->fonts);

  double cpu = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    const double start = thread_cpu_seconds();
    if (!window.gui->begin_frame().ok()) return state.SkipWithError("no GUI pass");
    WindowPassInputs inputs = build_window_pass_inputs(app, id, Clock::now());
    document_window_ui(inputs, text);
    window.gui->end_frame();
    cpu += thread_cpu_seconds() - start;
    ++frames;
  }
  state.counters["pass_cpu_ms_per_frame"] = 1000.0 * cpu / double(frames);
  state.counters["budget_ms"] = 1000.0 / 60.0 / 10.0;
}
BENCHMARK(BM_WindowPassWithoutPanes)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
