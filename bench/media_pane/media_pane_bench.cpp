// Media panes drawn in a headless application with the sample race open: the CPU the panes'
// GUI work costs per frame (four panes, each with a four-boat, six-metric overlay; decoding
// runs on the media workers and is not counted), and how many frames a playing pane presents
// against the source's frame rate.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>

#include "bench/support/sample_app.h"
#include "tavio/app/panes/media/media_pane.h"
#include "tavio/app/panes/media/media_pane_source.h"
#include "tavio/app/playback.h"

namespace tavio {
namespace {

using Clock = std::chrono::steady_clock;
using bench_support::thread_cpu_seconds;

constexpr double kPhotoAndSphereTime = 1718448800.0;  // the onboard photo and the 360 clip
constexpr double kVideoTime = 1718447900.0;           // the onboard video

// The sample race installed with its media workers started.
bool open_with_workers(bench_support::SampleApp& sample) {
  return sample.open([](App& a) { return a.document->workers_done->load(); });
}

// Every group named shows a frame of the newest seek.
bool shows_frames_of_this_seek(bench_support::SampleApp& sample, const std::vector<std::string>& keys) {
  const std::uint64_t generation = sample.app->document->clock.seek_generation;
  return sample.turn_until([&](App& a) {
    for (const std::string& key : keys) {
      const PlaybackSession* s = session_for_group(*a.document, key);
      if (!s || !s->shown_frame || s->shown_generation != generation) return false;
    }
    return true;
  });
}

void BM_FourMediaPanesGuiWork(benchmark::State& state) {
  bench_support::SampleApp sample("tavio-bench-media-pane");
  if (!open_with_workers(sample)) return state.SkipWithError("the sample race did not open");
  App& app = *sample.app;
  seek_playback(app, kPhotoAndSphereTime);
  if (!shows_frames_of_this_seek(sample, {"MediaGroup_onboard", "MediaGroup_360"})) return state.SkipWithError("no frames");
  const WindowId id = *app.main_window;
  DocumentWindow& window = app.windows.at(id);
  // Four boats (the main boat twice) with six metrics each.
  const auto& boats = app.document->model.analysis.primary_boats;
  std::vector<std::string> four;
  for (const auto& boat : app.document->model.analysis.boat_list()) four.push_back(boat.key);
  while (four.size() < 4) four.push_back(boats.empty() ? four.front() : boats.front());
  four.resize(4);
  window.boat_selection = four;
  present::MetricSet metrics = present::MetricSet::default_pane();
  metrics.before_gun.resize(std::min<std::size_t>(metrics.before_gun.size(), 6));
  metrics.after_gun.resize(std::min<std::size_t>(metrics.after_gun.size(), 6));
  const std::vector<std::pair<std::uint64_t, std::string>> panes = {
      {101, "MediaGroup_onboard"}, {102, "MediaGroup_360"}, {103, "MediaGroup_onboard"}, {104, "MediaGroup_360"}};

  double cpu = 0;
  std::uint64_t frames = 0;
  int vertices = 0;
  std::vector<Action> actions;
  for (auto _ : state) {
    if (!window.gui->begin_frame().ok()) return state.SkipWithError("no GUI pass");
    actions.clear();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("##panes", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoScrollWithMouse);
    const float w = size.x / 2, h = size.y / 2;
    const double start = thread_cpu_seconds();
    for (std::size_t i = 0; i < panes.size(); ++i) {
      const present::Rect body{float(i % 2) * w, float(i / 2) * h, w, h};
      draw_media_pane(app, id, panes[i].first, panes[i].second, body, metrics, actions);
    }
    cpu += thread_cpu_seconds() - start;
    ++frames;
    vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    ImGui::End();
    window.gui->end_frame();
    (void)window.gui->render(window.offscreen_target.get(), {0, 0, 0, 1});
  }
  state.counters["pane_cpu_ms_per_frame"] = 1000.0 * cpu / double(frames);
  state.counters["budget_ms"] = 1000.0 / 60.0 / 8.0;
  // What the four panes put in the draw list: shows the overlays were drawn.
  state.counters["vertices"] = vertices;
}
BENCHMARK(BM_FourMediaPanesGuiWork)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_PresentedRateWhilePlaying(benchmark::State& state) {
  bench_support::SampleApp sample("tavio-bench-media-pane");
  if (!open_with_workers(sample)) return state.SkipWithError("the sample race did not open");
  App& app = *sample.app;
  double presented_rate = 0, source_rate = 0;
  for (auto _ : state) {
    seek_playback(app, kVideoTime);
    if (!shows_frames_of_this_seek(sample, {"MediaGroup_onboard"})) return state.SkipWithError("no frames");
    PlaybackSession& onboard = *session_for_group(*app.document, "MediaGroup_onboard");
    const std::uint64_t before = onboard.presented;
    app.document->clock.play();
    const auto start = Clock::now();
    sample.turn_until([&](App&) { return Clock::now() - start >= std::chrono::seconds(3); });
    app.document->clock.pause();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    presented_rate = double(onboard.presented - before) / seconds;
    source_rate = onboard.shown_frame ? onboard.shown_frame->frame_rate : 0;
  }
  state.counters["presented_fps"] = presented_rate;
  state.counters["source_fps"] = source_rate;
}
BENCHMARK(BM_PresentedRateWhilePlaying)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
