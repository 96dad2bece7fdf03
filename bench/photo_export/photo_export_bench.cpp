// Fifty generated 4000 × 3000 photos exported as a group, downscaled to 1600 with the metrics
// overlay (the sample race's boats and the default metrics), against one ffmpeg command line
// run over the same photos that scales them, draws text over them and writes JPEGs. Rounds
// interleave the two so that the machine's load touches both alike. Prints each run's time and
// the speed ratio (ffmpeg's time over the export's: 1.0 means as fast).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/export_race.h"
#include "present/export/photo_export.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPhotos = 50;

using bench_support::run_ok;
using bench_support::temp_path;

fs::path fresh(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Camera-sized photos of a moving test pattern with noise, made once per machine.
const fs::path& photos() {
  static const fs::path folder = [] {
    const fs::path f = temp_path("tavio-bench-photos");
    if (!fs::exists(f / fmt::format("in{:02}.jpg", kPhotos))) {
      fresh(f);
      run_ok({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=4000x3000:rate=1,noise=alls=8:allf=t",
              "-frames:v", std::to_string(kPhotos), "-start_number", "1", "-q:v", "2", (f / "in%02d.jpg").string()});
    }
    return f;
  }();
  return folder;
}

std::unique_ptr<bench_support::ExportRace> race;
bench_support::BestTimes best;

void BM_PhotoExport(benchmark::State& state) {
  present::MediaGroupPlan plan;
  plan.group_index = 0;
  for (int i = 1; i <= kPhotos; ++i) {
    present::MediaSpan span;
    span.path = photos() / fmt::format("in{:02}.jpg", i);
    span.start = race->start + i;
    span.duration = 1;
    span.asset_index = std::size_t(i);
    span.is_image = true;
    plan.spans.push_back(span);
  }
  present::PhotoExportSettings s;
  s.zone = "Europe/Berlin";
  s.photo_downscale = true;
  s.photo_max_side = 1600;
  bench_support::burn_in_race_overlay(s, race->model.analysis);
  for (auto _ : state) {
    const fs::path out = fresh(temp_path("tavio-bench-photos-out"));
    present::ExportProgress progress(0);
    const auto t0 = std::chrono::steady_clock::now();
    auto gpu = present::create_export_gpu();
    if (!gpu) {
      state.SkipWithError(gpu.error().c_str());
      return;
    }
    auto outcome = present::export_group_photos(*gpu, plan, race->model.analysis, s, out, progress);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!outcome || outcome->exported != kPhotos) {
      state.SkipWithError(outcome ? "not every photo was written" : outcome.error().c_str());
      return;
    }
    state.SetIterationTime(seconds);
    best.export_seconds = std::min(best.export_seconds, seconds);
  }
  state.counters["photos/s"] = benchmark::Counter(kPhotos, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FfmpegCli(benchmark::State& state) {
  const std::string filter = "scale=1600:-2," + bench_support::overlay_drawtext("n");
  for (auto _ : state) {
    const fs::path out = fresh(temp_path("tavio-bench-photos-cli"));
    const auto t0 = std::chrono::steady_clock::now();
    if (!run_ok({"ffmpeg", "-v", "error", "-y", "-i", (photos() / "in%02d.jpg").string(), "-vf", filter, "-q:v", "3",
                 (out / "out%02d.jpg").string()})) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    best.cli_seconds = std::min(best.cli_seconds, seconds);
  }
  state.counters["photos/s"] = benchmark::Counter(kPhotos, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  race = bench_support::load_export_race();
  if (!race) return 1;
  photos();
  bench_support::register_interleaved_rounds("BM_PhotoExport", BM_PhotoExport, BM_FfmpegCli);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  best.print("photo export");
  fs::remove_all(temp_path("tavio-bench-photos-out"));
  fs::remove_all(temp_path("tavio-bench-photos-cli"));
  race.reset();
  return 0;
}
