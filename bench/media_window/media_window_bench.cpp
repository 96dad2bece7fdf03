// One pass of a media window over a group of 2,000 files, half of them missing, with the
// sample race open headless: the snapshot (the rows as the window keeps them, with the disk
// asked again about a bounded number of files per pass once their answers are due), the
// selection upkeep, the GUI pass with the table and the drawing. Its CPU per pass against a
// quarter of a 60 Hz frame, over enough passes (several seconds) that the disk's answers come
// due again and again, as they do while the window is drawn continuously.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "bench/support/sample_app.h"
#include "tavio/app/core/app.h"
#include "tavio/app/media_window/media_windows.h"

namespace tavio {
namespace {

using bench_support::thread_cpu_seconds;

constexpr std::size_t kFiles = 2000;

// Every other file is the sample's own video, the rest name files that do not exist; the
// times step by a minute across two zones.
std::vector<datasource::Asset> large_group(const datasource::Asset& present) {
  std::vector<datasource::Asset> assets;
  for (std::size_t i = 0; i < kFiles; ++i) {
    datasource::Asset asset = present;
    asset.key = fmt::format("Asset_bench_{}", i);
    if (i % 2 == 1) {
      asset.name = fmt::format("missing_{:04}.MP4", i);
      asset.path = "/nonexistent/" + *asset.name;
      asset.relative_path_components = {"nowhere", *asset.name};
    }
    asset.file_time_zone = i % 3 == 0 ? "Europe/Berlin" : "UTC";
    asset.time_offset_seconds = static_cast<double>(i % 7);
    if (asset.file_start_time_components) asset.file_start_time_components->minute = static_cast<std::uint32_t>(i % 60);
    assets.push_back(std::move(asset));
  }
  return assets;
}

void BM_MediaWindowPassOver2000Files(benchmark::State& state) {
  bench_support::SampleApp sample("tavio-bench-media-window");
  if (!sample.open()) return state.SkipWithError("the sample race did not open");
  App& app = *sample.app;
  platform::EventLoop& loop = *sample.loop;
  datasource::MediaGroup& group = app.document->model.analysis.document_mut()->document.media_groups.at(0);
  group.assets = large_group(group.assets.at(0));
  open_media_window(app, loop, group.key);
  if (app.media_windows.empty()) return state.SkipWithError("no media window");
  const WindowId id = app.media_windows.back().id();
  for (int i = 0; i < 3; ++i) app.window_event(loop, id, {platform::RedrawRequested{}, std::nullopt});

  double cpu = 0;
  std::uint64_t passes = 0;
  for (auto _ : state) {
    const double start = thread_cpu_seconds();
    app.window_event(loop, id, {platform::RedrawRequested{}, std::nullopt});
    cpu += thread_cpu_seconds() - start;
    ++passes;
  }
  state.counters["pass_cpu_ms"] = 1000.0 * cpu / double(passes);
  state.counters["budget_ms"] = 1000.0 / 60.0 / 4.0;
}
BENCHMARK(BM_MediaWindowPassOver2000Files)->Unit(benchmark::kMillisecond)->Iterations(1500);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
