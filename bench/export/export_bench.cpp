// A whole export of a generated 60 s 1080p30 source with sound, overlay burned in (the sample
// race's boats and the default metrics), against the ffmpeg command line doing the same kind of
// work on the same source: decode, draw text over it, encode H.264 at 8 Mbit/s (veryfast) with
// AAC. Rounds interleave the two so that the machine's load touches both alike. Prints each
// run's time, the export's phase times, and the speed ratio (ffmpeg's time over the export's:
// 1.0 means as fast).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench/support/export_race.h"
#include "present/export/export_run.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSeconds = 60;

using bench_support::run_ok;
using bench_support::temp_path;

// A camera-like source: moving test pattern with noise and a tone, made once per machine.
const fs::path& source() {
  static const fs::path path = [] {
    const fs::path p = temp_path("tavio-bench-export-source.mp4");
    if (!fs::exists(p)) {
      run_ok({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
              fmt::format("testsrc2=size=1920x1080:rate=30:duration={},noise=alls=12:allf=t", kSeconds), "-f", "lavfi",
              "-i", fmt::format("sine=frequency=660:sample_rate=48000:duration={}", kSeconds), "-c:v", "libx264",
              "-preset", "veryfast", "-b:v", "12M", "-pix_fmt", "yuv420p", "-c:a", "aac", p.string()});
    }
    return p;
  }();
  return path;
}

std::unique_ptr<bench_support::ExportRace> sample;
bench_support::BestTimes best;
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
    s.output_path = temp_path("tavio-bench-export.mp4");
    s.start = sample->start;
    s.end = sample->start + kSeconds;
    s.fps = 30;
    s.width = 1920;
    s.height = 1080;
    s.video_bitrate = 8'000'000;
    s.audio_mode = static_cast<std::uint32_t>(present::ExportAudioMode::Aac);
    bench_support::burn_in_race_overlay(s, sample->model.analysis);
    present::ExportProgress progress(0);
    const auto t0 = std::chrono::steady_clock::now();
    auto report = present::run_export(s, plan, sample->model.analysis, progress);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!report) {
      state.SkipWithError(report.error().c_str());
      return;
    }
    state.SetIterationTime(seconds);
    best.export_seconds = std::min(best.export_seconds, seconds);
    last_report = *report;
  }
  state.counters["fps"] = benchmark::Counter(kSeconds * 30, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FfmpegCli(benchmark::State& state) {
  const std::string draw = bench_support::overlay_drawtext("n/30");
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!run_ok({"ffmpeg", "-v", "error", "-y", "-i", source().string(), "-vf", draw, "-c:v", "libx264", "-preset",
                 "veryfast", "-b:v", "8M", "-c:a", "aac", temp_path("tavio-bench-export-cli.mp4").string()})) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    best.cli_seconds = std::min(best.cli_seconds, seconds);
  }
  state.counters["fps"] = benchmark::Counter(kSeconds * 30, benchmark::Counter::kIsIterationInvariantRate);
}

double secs(present::ExportDuration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  sample = bench_support::load_export_race();
  if (!sample) return 1;
  source();
  bench_support::register_interleaved_rounds("BM_Export", BM_Export, BM_FfmpegCli);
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
  best.print("export");
  fs::remove(temp_path("tavio-bench-export.mp4"));
  fs::remove(temp_path("tavio-bench-export-cli.mp4"));
  sample.reset();
  return 0;
}
