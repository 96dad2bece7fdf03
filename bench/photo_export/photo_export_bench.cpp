// Fifty generated 4000 × 3000 photos exported as a group, downscaled to 1600 with the metrics
// overlay (the sample race's boats and the default metrics), against one ffmpeg command line
// run over the same photos that scales them, draws text over them and writes JPEGs. Rounds
// interleave the two so that the machine's load touches both alike. Prints each run's time and
// the speed ratio (ffmpeg's time over the export's: 1.0 means as fast).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "present/export/photo_export.h"
#include "present/presentation_model.h"
#include "tools/fixtures/run_tool.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPhotos = 50;

fs::path temp(const char* name) { return fs::temp_directory_path() / name; }

bool run(const std::vector<std::string>& args) { return tools::run_tool(args).exit_code == 0; }

fs::path fresh(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Camera-sized photos of a moving test pattern with noise, made once per machine.
const fs::path& photos() {
  static const fs::path folder = [] {
    const fs::path f = temp("tavio-bench-photos");
    if (!fs::exists(f / fmt::format("in{:02}.jpg", kPhotos))) {
      fresh(f);
      run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=4000x3000:rate=1,noise=alls=8:allf=t",
           "-frames:v", std::to_string(kPhotos), "-start_number", "1", "-q:v", "2", (f / "in%02d.jpg").string()});
    }
    return f;
  }();
  return folder;
}

present::PresentationModel* model = nullptr;
double start = 0;
double best_export = std::numeric_limits<double>::max();
double best_cli = std::numeric_limits<double>::max();

void BM_PhotoExport(benchmark::State& state) {
  present::MediaGroupPlan plan;
  plan.group_index = 0;
  for (int i = 1; i <= kPhotos; ++i) {
    present::MediaSpan span;
    span.path = photos() / fmt::format("in{:02}.jpg", i);
    span.start = start + i;
    span.duration = 1;
    span.asset_index = std::size_t(i);
    span.is_image = true;
    plan.spans.push_back(span);
  }
  present::PhotoExportSettings s;
  s.zone = "Europe/Berlin";
  s.photo_downscale = true;
  s.photo_max_side = 1600;
  s.overlay_metrics = present::MetricSet::default_pane().before_gun;
  for (const auto& boat : model->analysis.boat_list()) s.overlay_boats.push_back(boat.key);
  for (auto _ : state) {
    const fs::path out = fresh(temp("tavio-bench-photos-out"));
    present::ExportProgress progress(0);
    const auto t0 = std::chrono::steady_clock::now();
    auto gpu = present::create_export_gpu();
    if (!gpu) {
      state.SkipWithError(gpu.error().c_str());
      return;
    }
    auto outcome = present::export_group_photos(*gpu, plan, model->analysis, s, out, progress);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!outcome || outcome->exported != kPhotos) {
      state.SkipWithError(outcome ? "not every photo was written" : outcome.error().c_str());
      return;
    }
    state.SetIterationTime(seconds);
    best_export = std::min(best_export, seconds);
  }
  state.counters["photos/s"] = benchmark::Counter(kPhotos, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FfmpegCli(benchmark::State& state) {
  const std::string font = "/usr/share/fonts/truetype/hack/Hack-Bold.ttf";
  // Twelve values, as the overlay's three boats with four metrics each.
  std::string filter = "scale=1600:-2";
  for (int i = 0; i < 12; ++i) {
    filter += fmt::format(",drawtext=fontfile={}:fontsize=40:fontcolor=white:x={}:y={}:text='{:02}.%{{eif\\:n\\:d}}'",
                          font, 10 + (i % 3) * 144, 40 + (i / 3) * 82, i);
  }
  for (auto _ : state) {
    const fs::path out = fresh(temp("tavio-bench-photos-cli"));
    const auto t0 = std::chrono::steady_clock::now();
    if (!run({"ffmpeg", "-v", "error", "-y", "-i", (photos() / "in%02d.jpg").string(), "-vf", filter, "-q:v", "3",
              (out / "out%02d.jpg").string()})) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    best_cli = std::min(best_cli, seconds);
  }
  state.counters["photos/s"] = benchmark::Counter(kPhotos, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
  auto loaded = present::load_presentation_model(fs::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3", {});
  if (!loaded) {
    std::fprintf(stderr, "the sample race (build the samples target): %s\n", loaded.error().c_str());
    return 1;
  }
  for (const auto& plan : loaded->plans) {
    if (!plan.spans.empty()) start = plan.spans.front().start;
  }
  model = new present::PresentationModel(std::move(*loaded));
  photos();
  for (int round = 1; round <= 3; ++round) {
    benchmark::RegisterBenchmark(fmt::format("BM_PhotoExport/round:{}", round).c_str(), BM_PhotoExport)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    benchmark::RegisterBenchmark(fmt::format("BM_FfmpegCli/round:{}", round).c_str(), BM_FfmpegCli)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (best_export < std::numeric_limits<double>::max() && best_cli < std::numeric_limits<double>::max()) {
    std::printf("best of 3: photo export %.2f s, ffmpeg command line %.2f s, speed ratio (ffmpeg / export) %.2f\n",
                best_export, best_cli, best_cli / best_export);
  }
  fs::remove_all(temp("tavio-bench-photos-out"));
  fs::remove_all(temp("tavio-bench-photos-cli"));
  delete model;
  return 0;
}
