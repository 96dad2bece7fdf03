#pragma once
// What the export benchmarks share: the sample race's presentation model with a time inside
// its media, the overlay they burn in (the race's boats with the default metrics), the ffmpeg
// command line's text drawing of as many values, and the rounds that interleave an export with
// the command line doing the same kind of work, keeping each side's best time for the speed
// ratio (the command line's time over the export's: 1.0 means as fast).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "present/metric.h"
#include "present/presentation_model.h"
#include "tools/fixtures/run_tool.h"

namespace bench_support {

inline std::filesystem::path temp_path(const char* name) { return std::filesystem::temp_directory_path() / name; }

inline bool run_ok(const std::vector<std::string>& args) { return tools::run_tool(args).exit_code == 0; }

struct ExportRace {
  present::PresentationModel model;
  double start = 0;  // a time inside the race's media
};

// The sample race without the column store; null after a message when it cannot be read.
inline std::unique_ptr<ExportRace> load_export_race() {
  ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
  auto model = present::load_presentation_model(std::filesystem::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3", {});
  if (!model) {
    std::fprintf(stderr, "the sample race (build the samples target): %s\n", model.error().c_str());
    return nullptr;
  }
  double start = 0;
  for (const auto& plan : model->plans) {
    if (!plan.spans.empty()) start = plan.spans.front().start;
  }
  return std::make_unique<ExportRace>(ExportRace{std::move(*model), start});
}

// The overlay of the export settings `s`: every boat of the race with the default metrics.
template <class Settings>
void burn_in_race_overlay(Settings& s, const present::AnalysisModel& analysis) {
  s.overlay_metrics = present::MetricSet::default_pane().before_gun;
  for (const auto& boat : analysis.boat_list()) s.overlay_boats.push_back(boat.key);
}

// Twelve drawtext filters, as the overlay's three boats with four metrics each, each showing
// its number and the value of the expression `counter` (the frame number, or the second).
inline std::string overlay_drawtext(std::string_view counter) {
  const std::string font = "/usr/share/fonts/truetype/hack/Hack-Bold.ttf";
  std::string filters;
  for (int i = 0; i < 12; ++i) {
    if (!filters.empty()) filters += ",";
    filters += fmt::format("drawtext=fontfile={}:fontsize=40:fontcolor=white:x={}:y={}:text='{:02}.%{{eif\\:{}\\:d}}'",
                           font, 10 + (i % 3) * 144, 40 + (i / 3) * 82, i, counter);
  }
  return filters;
}

// The best time of each side over the rounds.
struct BestTimes {
  double export_seconds = std::numeric_limits<double>::max();
  double cli_seconds = std::numeric_limits<double>::max();

  // Prints "best of 3: {what} … s, ffmpeg command line … s, speed ratio (ffmpeg / export) …"
  // when both sides ran.
  void print(const char* what) const {
    if (export_seconds == std::numeric_limits<double>::max() || cli_seconds == std::numeric_limits<double>::max()) {
      return;
    }
    std::printf("best of 3: %s %.2f s, ffmpeg command line %.2f s, speed ratio (ffmpeg / export) %.2f\n", what,
                export_seconds, cli_seconds, cli_seconds / export_seconds);
  }
};

// Three rounds, each running the export once then the command line once, timed by hand.
inline void register_interleaved_rounds(const char* export_name, void (*export_run)(benchmark::State&),
                                        void (*cli_run)(benchmark::State&)) {
  for (int round = 1; round <= 3; ++round) {
    benchmark::RegisterBenchmark(fmt::format("{}/round:{}", export_name, round).c_str(), export_run)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    benchmark::RegisterBenchmark(fmt::format("BM_FfmpegCli/round:{}", round).c_str(), cli_run)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
  }
}

}  // namespace bench_support
