// The GUI pass of a document window with the sample race open, 1280 × 760, without the panes'
// bodies: the transport bar with its width plan, the timeline panel, the missing-media bar and
// the pane area's frame. Its CPU per frame against a tenth of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/sample_app.h"
#include "tavio/app/core/app.h"
#include "tavio/app/chrome/document_window_ui.h"

namespace tavio {
namespace {

using Clock = std::chrono::steady_clock;
using bench_support::thread_cpu_seconds;

void BM_WindowPassWithoutPanes(benchmark::State& state) {
  bench_support::SampleApp sample("tavio-bench-window-pass");
  if (!sample.open()) return state.SkipWithError("the sample race did not open");
  App& app = *sample.app;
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
