// One frame of the maneuver-clip export dialog with 2,000 maneuvers on the timeline and 300
// channel names in the metric picker, in a headless window: its CPU per frame against 5 % of a
// 60 Hz frame. The clip plans are computed once (they are cached while their inputs stay).

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>

#include <fmt/format.h>

#include "present/export/export_dialog_state.h"
#include "tavio/app/core/app.h"
#include "tavio/app/chrome/panel_seams.h"
#include "tavio/app/export/export_dialog_window.h"
#include "tavio/app/tests/support/app_driver.h"
#include "bench/support/sample_app.h"

namespace tavio {
namespace {

// Six hours of footage with 2,000 maneuvers 10 s apart (every third a gybe: 667 gybes, 1,333
// tacks) and 12 spans of 1,500 s starting every 1,800 s, the last ending 300 s before the footage
// does.
present::ExportDialogState clip_dialog() {
  constexpr double kStart = 1714737600;  // 2024-05-03 12:00 UTC
  present::ExportDialogInit init;
  init.kind = present::ExportKind::Video;
  init.group_name = "Bow camera";
  init.source_width = 3840;
  init.source_height = 2160;
  init.group_fps = 29.97;
  init.footage_start = kStart;
  init.footage_end = kStart + 6 * 3600;
  init.initial_start = init.footage_start;
  init.initial_end = init.footage_end;
  init.zone = "Europe/Berlin";
  init.opened_metrics = present::MetricSet::default_pane().before_gun;
  init.overlay_boats = {"b1", "b2"};
  init.boat_names = {"Aurora", "Borealis"};
  // Names Channel_000 to Channel_299.
  for (int i = 0; i < 300; ++i) init.channel_names.push_back(fmt::format("Channel_{:03}", i));
  present::ClipSourceInfo clips;
  for (int i = 0; i < 2000; ++i) {
    clips.maneuvers.push_back({kStart + 10.0 * i, i % 3 == 0 ? present::ManeuverKind::Gybe : present::ManeuverKind::Tack});
  }
  for (int i = 0; i < 12; ++i) clips.footage_spans.push_back({kStart + 1800.0 * i, kStart + 1800.0 * i + 1500});
  clips.visible_range = present::TimeRange{kStart, kStart + 3600};
  clips.selection = present::TimeRange{kStart + 600, kStart + 1200};
  // The document reaches 600 s before the footage and an hour past its end.
  clips.document_range = {kStart - 600, kStart + 7 * 3600};
  init.clip_source = std::move(clips);
  present::EncoderInfo h264{"libx264", std::nullopt, "H.264", present::kFourccAvc1, std::nullopt};
  present::ExportDialogState state = present::build_export_dialog_state(std::move(init), {h264});
  // Clips come from the whole document range, not the visible hour or the 600 s selection.
  state.clip_range = present::ClipRangeSource::WholeDocument;
  return state;
}

void BM_ManeuverClipDialogFrame(benchmark::State& state) {
  bench_support::SampleApp run("tavio-bench-export-dialog");
  if (!run.start()) return state.SkipWithError("no window");
  App& app = *run.app;
  DocumentWindow& window = app.windows.at(*app.main_window);
  const GuiText text(*app.gpu->fonts);
  // Opened once before the loop; every iteration draws this same dialog.
  app.export_dialog = ExportDialogSlot{clip_dialog(), "grp"};

  double cpu = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    const double start = bench_support::thread_cpu_seconds();
    // Only begin_frame to end_frame counts, so the loop's own work stays outside the CPU sum.
    if (!window.gui->begin_frame().ok()) return state.SkipWithError("no GUI pass");
    export_dialog_panel(app, text, false);
    window.gui->end_frame();
    cpu += bench_support::thread_cpu_seconds() - start;
    ++frames;
    // If the panel closed the dialog, later frames would draw nothing and lower the average, so
    // the run stops.
    if (!app.export_dialog) return state.SkipWithError("the dialog closed");
  }
  // Mean over the frames drawn, e.g. 0.3 s of CPU over 600 frames is 0.5 ms.
  state.counters["frame_cpu_ms"] = 1000.0 * cpu / double(frames);
  // 5 % of 16.67 ms, about 0.83 ms.
  state.counters["budget_ms"] = 1000.0 / 60.0 * 0.05;
  state.counters["clips"] = double(app.export_dialog->state.clip_plans[2].clips.size());
}
// A fixed 600 frames, so each run averages the same number of passes.
BENCHMARK(BM_ManeuverClipDialogFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
