// A whole export of a generated 60 s 1080p30 source with sound, overlay burned in (the sample
// race's boats and the default metrics), against the ffmpeg command line doing the same kind of
// work on the same source: decode, draw text over it, encode H.264 at 8 Mbit/s (veryfast) with
// AAC. Rounds interleave the two so that the machine's load touches both alike. Prints each
// run's time, the export's phase times, and the speed ratio (ffmpeg's time over the export's:
// 1.0 means as fast).

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "present/export/export_run.h"
#include "present/presentation_model.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kSeconds = 60;

fs::path temp(const char* name) { return fs::temp_directory_path() / name; }

bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A camera-like source: moving test pattern with noise and a tone, made once per machine.
const fs::path& source() {
  static const fs::path path = [] {
    const fs::path p = temp("tavio-bench-export-source.mp4");
    if (!fs::exists(p)) {
      run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
           fmt::format("testsrc2=size=1920x1080:rate=30:duration={},noise=alls=12:allf=t", kSeconds), "-f", "lavfi",
           "-i", fmt::format("sine=frequency=660:sample_rate=48000:duration={}", kSeconds), "-c:v", "libx264",
           "-preset", "veryfast", "-b:v", "12M", "-pix_fmt", "yuv420p", "-c:a", "aac", p.string()});
    }
    return p;
  }();
  return path;
}

struct Sample {
  present::PresentationModel model;
  double start = 0;  // a time inside the race's data
};

Sample* sample = nullptr;

double best_export = std::numeric_limits<double>::max();
double best_cli = std::numeric_limits<double>::max();
std::optional<present::ExportReport> last_report;

void BM_Export(benchmark::State& state) {
  for (auto _ : state) {
    present::MediaGroupPlan plan;
    plan.group_index = 0;
    present::MediaSpan span;
    span.path = source();
    span.start = sample->start;
    span.duration = kSeconds;
    plan.spans.push_back(span);
    present::ExportSettings s;
    s.output_path = temp("tavio-bench-export.mp4");
    s.start = sample->start;
    s.end = sample->start + kSeconds;
    s.fps = 30;
    s.width = 1920;
    s.height = 1080;
    s.video_bitrate = 8'000'000;
    s.audio_mode = static_cast<std::uint32_t>(present::ExportAudioMode::Aac);
    s.overlay_metrics = present::MetricSet::default_pane().before_gun;
    for (const auto& boat : sample->model.analysis.boat_list()) s.overlay_boats.push_back(boat.key);
    present::ExportProgress progress(0);
    const auto t0 = std::chrono::steady_clock::now();
    auto report = present::run_export(s, plan, sample->model.analysis, progress);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!report) {
      state.SkipWithError(report.error().c_str());
      return;
    }
    state.SetIterationTime(seconds);
    best_export = std::min(best_export, seconds);
    last_report = *report;
  }
  state.counters["fps"] = benchmark::Counter(kSeconds * 30, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FfmpegCli(benchmark::State& state) {
  const std::string font = "/usr/share/fonts/truetype/hack/Hack-Bold.ttf";
  // Twelve values, as the overlay's three boats with four metrics each.
  std::string draw;
  for (int i = 0; i < 12; ++i) {
    if (!draw.empty()) draw += ",";
    draw += fmt::format("drawtext=fontfile={}:fontsize=40:fontcolor=white:x={}:y={}:text='{:02}.%{{eif\\:n/30\\:d}}'",
                        font, 10 + (i % 3) * 144, 40 + (i / 3) * 82, i);
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!run({"ffmpeg", "-v", "error", "-y", "-i", source().string(), "-vf", draw, "-c:v", "libx264", "-preset",
              "veryfast", "-b:v", "8M", "-c:a", "aac", temp("tavio-bench-export-cli.mp4").string()})) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    best_cli = std::min(best_cli, seconds);
  }
  state.counters["fps"] = benchmark::Counter(kSeconds * 30, benchmark::Counter::kIsIterationInvariantRate);
}

double secs(present::ExportDuration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
  auto model = present::load_presentation_model(fs::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3", {});
  if (!model) {
    std::fprintf(stderr, "the sample race (build the samples target): %s\n", model.error().c_str());
    return 1;
  }
  double start = 0;
  for (const auto& plan : model->plans) {
    if (!plan.spans.empty()) start = plan.spans.front().start;
  }
  sample = new Sample{std::move(*model), start};
  source();
  for (int round = 1; round <= 3; ++round) {
    benchmark::RegisterBenchmark(fmt::format("BM_Export/round:{}", round).c_str(), BM_Export)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    benchmark::RegisterBenchmark(fmt::format("BM_FfmpegCli/round:{}", round).c_str(), BM_FfmpegCli)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (last_report) {
    const auto& v = last_report->video;
    const auto& t = last_report->target;
    std::printf("phases of the last export (s): decode %.2f, import %.2f, composite %.2f, overlay %.2f, "
                "write %.2f (readback %.2f, encode %.2f, audio %.2f), pass %.2f\n",
                secs(v.decode_wall), secs(v.import_wall), secs(v.composite_wall), secs(v.overlay_wall),
                secs(v.submit_wall), secs(t.readback), secs(t.encode), secs(t.audio), secs(v.wall));
  }
  if (best_export < std::numeric_limits<double>::max() && best_cli < std::numeric_limits<double>::max()) {
    std::printf("best of 3: export %.2f s, ffmpeg command line %.2f s, speed ratio (ffmpeg / export) %.2f\n",
                best_export, best_cli, best_cli / best_export);
  }
  fs::remove(temp("tavio-bench-export.mp4"));
  fs::remove(temp("tavio-bench-export-cli.mp4"));
  delete sample;
  return 0;
}
