// One GUI pass of a 1920 × 1080 chart pane: 8 metrics × 12 boats, a 60 s window around the
// playhead, over a generated 12-hour day at 10 Hz. Headless; the CPU time of the calling thread
// per pass (geometry into the GUI's buffers, not the rasteriser), with interpolated values and
// with values damped over 3 s, the playhead moving a 60th of a second per frame.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/support/sample_app.h"
#include "tavio/app/panes/chart/chart_pane.h"
#include "tavio/app/core/playback.h"

namespace tavio {
namespace {

using bench_support::thread_cpu_seconds;

constexpr double kStart = 1718442000.0;  // 2024-06-15 09:00 UTC
constexpr double kHours = 12;
constexpr double kHz = 10;
constexpr int kBoats = 12;
const std::vector<std::string> kChannels = {"BoatSpeed", "SOG", "TWS", "TWA", "TWD", "Heading", "Heel", "VMG"};
constexpr float kWidth = 1920;
constexpr float kHeight = 1080;

// Every boat sailing a day of slowly changing values in each channel, each boat a little out
// of phase with the one before.
void generate_day(present::PresentationModel& model) {
  const std::size_t rows = static_cast<std::size_t>(kHours * 3600 * kHz);
  std::vector<double> times(rows);
  for (std::size_t r = 0; r < rows; ++r) times[r] = kStart + static_cast<double>(r) / kHz;
  auto boats = std::make_shared<std::vector<present::AnalysisBoat>>();
  std::vector<std::string> keys;
  for (int b = 0; b < kBoats; ++b) {
    present::AnalysisBoat boat;
    boat.key = "B" + std::to_string(b);
    boat.name = "Boat " + std::to_string(b);
    boat.index = static_cast<std::size_t>(b);
    boat.columns = datasource::BoatColumns(times);
    for (std::size_t c = 0; c < kChannels.size(); ++c) {
      std::vector<double> values(rows);
      for (std::size_t r = 0; r < rows; ++r) {
        const double t = static_cast<double>(r) / kHz + b * 7.0;
        values[r] = 10.0 * (c + 1) + 3.0 * std::sin(t / (60.0 + 13.0 * c)) + 0.4 * std::sin(t / 3.1);
      }
      boat.columns.columns.emplace(kChannels[c], datasource::Column::owned(std::move(values)));
      boat.channels.push_back(kChannels[c]);
      boat.calculable.push_back(kChannels[c]);
    }
    keys.push_back(boat.key);
    boats->push_back(std::move(boat));
  }
  model.map.boats.clear();
  model.map.courses.clear();
  model.analysis.boats = boats;
  model.analysis.boat_caches.assign(boats->size(), {});
  model.analysis.primary_boats = keys;
  model.analysis.channel_names = kChannels;
  model.analysis.serial += 1000;
}

struct Bench {
  bench_support::SampleApp sample{"tavio-bench-chart-pane"};
  platform::WindowId id = 0;
  present::MetricSet metrics;

  bool open(benchmark::State& state, const present::ValueSampling& sampling) {
    if (!sample.open()) {
      state.SkipWithError("the sample did not open");
      return false;
    }
    App& app = *sample.app;
    id = *app.main_window;
    generate_day(app.document->model);
    app.state.settings.value_sampling = sampling;
    metrics.auto_preset = false;
    for (const std::string& name : kChannels) metrics.after_gun.push_back(present::Metric::for_channel(name));
    metrics.before_gun = metrics.after_gun;
    DocumentWindow& window = app.windows.at(id);
    window.layout = present::Layout::single_pane(present::PaneKind::Chart);
    window.layout.set_time_window(pane(), present::TimeWindowKind::ChartWindow, 30, 30);
    window.boat_selection = app.document->model.analysis.primary_boats;
    return true;
  }
  std::uint64_t pane() { return sample.app->windows.at(id).layout.leaves().front().pane; }

  // One pass of the pane over the whole 1920 × 1080 area; the thread's CPU seconds it took.
  double frame() {
    DocumentWindow& window = sample.app->windows.at(id);
    const double start = thread_cpu_seconds();
    if (!window.gui->begin_frame()) return 0;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("##chart", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    std::vector<Action> actions;
    draw_chart_body(*sample.app, id, pane(), present::Rect{0, 0, kWidth, kHeight}, metrics, actions);
    ImGui::End();
    window.gui->end_frame();
    return thread_cpu_seconds() - start;
  }
};

// `range(0)`: 0 interpolated values, 3 values damped over 3 s.
void playing_chart(benchmark::State& state) {
  Bench b;
  const present::ValueSampling sampling =
      state.range(0) == 0 ? present::ValueSampling::interpolated() : present::ValueSampling::damped(3);
  if (!b.open(state, sampling)) return;
  double t = kStart + 5 * 3600;
  seek_playback(*b.sample.app, t);
  b.frame();
  double cpu = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    t += 1.0 / 60;
    seek_playback(*b.sample.app, t);
    cpu += b.frame();
    ++frames;
  }
  state.counters["cpu_ms_per_frame"] = frames > 0 ? 1000.0 * cpu / static_cast<double>(frames) : 0;
  state.counters["budget_ms"] = 4.0;
}

BENCHMARK(playing_chart)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
