// The timeline strip drawn in a headless application while the sample race plays: the CPU
// `timeline_ui` costs per frame, for the sample race as it is and for the same race with
// 20 media groups, 2,000 comments and 500 maneuvers.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "bench/support/sample_app.h"
#include "tavio/app/chrome/timeline_ui.h"

namespace tavio {
namespace {

using bench_support::thread_cpu_seconds;

constexpr int kFrames = 600;

// The sample's timeline grown to 20 groups (copies of its own), 2,000 comments and 500
// maneuvers spread over its data span.
void grow_timeline(present::TimelineModel& timeline) {
  const std::vector<present::CoverageBand> own = timeline.bands;
  for (std::size_t i = 0; timeline.bands.size() < 20 && !own.empty(); ++i) {
    present::CoverageBand band = own[i % own.size()];
    band.key += "-" + std::to_string(i);
    timeline.bands.push_back(std::move(band));
  }
  const double lo = timeline.data_span.lo;
  const double length = timeline.data_span.hi - lo;
  timeline.comments.clear();
  for (int i = 0; i < 2000; ++i) {
    present::TimelineEvent comment;
    comment.text = "comment " + std::to_string(i);
    comment.source = present::CommentSource{"NOR7", std::nullopt};
    comment.annotation_index = static_cast<std::size_t>(i);
    comment.time = lo + length * (i + 0.5) / 2000;
    timeline.comments.push_back(std::move(comment));
  }
  timeline.maneuvers.clear();
  for (int i = 0; i < 500; ++i) {
    present::TimelineEvent maneuver;
    maneuver.kind = i % 3 == 0 ? present::TimelineEventKind::Gybe : present::TimelineEventKind::Tack;
    maneuver.time = lo + length * (i + 0.25) / 500;
    timeline.maneuvers.push_back(std::move(maneuver));
  }
}

void run_playing_frames(benchmark::State& state, bool large) {
  bench_support::SampleApp sample("tavio-bench-timeline");
  if (!sample.open()) return state.SkipWithError("the sample race did not open");
  App& app = *sample.app;
  if (large) grow_timeline(app.document->model.timeline);
  const WindowId id = *app.main_window;
  DocumentWindow& window = app.windows.at(id);
  app.document->clock.base = app.document->model.timeline.races.front().start;
  app.document->clock.set_rate(10);
  app.document->clock.play();
  double cpu = 0;
  int vertices = 0;
  std::vector<Action> actions;
  for (auto _ : state) {
    if (!window.gui->begin_frame().ok()) return state.SkipWithError("no GUI pass");
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, size.y / 2));
    ImGui::SetNextWindowSize(ImVec2(size.x, size.y / 2));
    ImGui::Begin("##timeline", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoScrollWithMouse);
    const double start = thread_cpu_seconds();
    timeline_ui(app, id, false, actions);
    cpu += thread_cpu_seconds() - start;
    vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    ImGui::End();
    window.gui->end_frame();
    actions.clear();
  }
  state.counters["timeline_cpu_ms_per_frame"] = 1000.0 * cpu / kFrames;
  state.counters["budget_ms"] = 1000.0 / 60.0 * 0.05;
  // What the strip put in the draw list: shows it was drawn.
  state.counters["vertices"] = vertices;
}

void BM_TimelineSampleRacePlaying(benchmark::State& state) { run_playing_frames(state, false); }
BENCHMARK(BM_TimelineSampleRacePlaying)->Unit(benchmark::kMillisecond)->Iterations(kFrames);

void BM_TimelineLargeDocumentPlaying(benchmark::State& state) { run_playing_frames(state, true); }
BENCHMARK(BM_TimelineLargeDocumentPlaying)->Unit(benchmark::kMillisecond)->Iterations(kFrames);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
