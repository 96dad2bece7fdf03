// One drawn frame of a document window with four panes on a large document (10 boats x 30
// channels x 10 Hz x 12 h): each pane builds its overlay rows (4 boats x 6 metrics) and its
// chart series (the same metrics over 2 min before and 30 s after the playhead), at a playhead
// that advances by one 60 Hz frame per iteration, in each sampling mode.
//
//   bench_overlay [path of the large document, generated when missing; default large.tvd3]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "datasource/colstore/instance.h"
#include "datasource/loading/loaded_document.h"
#include "present/analysis/analysis_model.h"
#include "present/chart/chart_series.h"
#include "present/overlay/overlay_rows.h"
#include "tools/sample_race/large_document.h"

namespace fs = std::filesystem;

namespace {

using namespace present;

constexpr int kPanes = 4;
constexpr double kFrame = 1.0 / 60.0;

struct Fixture {
  std::optional<datasource::ColstoreInstance> instance;
  AnalysisModel model;
  std::vector<std::string> keys;
  std::vector<Metric> metrics;
  double start = 0;
};

Fixture* fixture = nullptr;

bool prepare(const fs::path& path) {
  if (!fs::exists(path)) {
    if (auto s = tools::write_large_tvd3({}, path); !s.ok()) {
      std::fprintf(stderr, "%s\n", s.error().c_str());
      return false;
    }
  }
  auto* f = new Fixture;
  f->instance = datasource::open_colstore_instance();
  if (!f->instance) return false;
  datasource::set_colstore_instance_dir(f->instance->folder());
  auto doc = datasource::load_document(path);
  if (!doc.ok()) {
    std::fprintf(stderr, "%s\n", doc.error().c_str());
    return false;
  }
  f->model = build_analysis(std::make_shared<datasource::LoadedDocument>(std::move(*doc)));
  for (int b = 0; b < 4; ++b) f->keys.push_back(fmt::format("B{:02}", b * 2));
  for (int c = 2; c < 8; ++c) f->metrics.push_back(Metric::for_channel(fmt::format("Channel{:02}", c)));
  DerivedRequest request;
  for (const std::string& key : f->keys) request_metric_channels(request, key, f->metrics);
  refresh_derived_channels(f->model, request);
  const auto span = f->model.boat_list().at(0).columns.time_span();
  if (!span) return false;
  f->start = span->first + (span->second - span->first) / 2;  // mid-document
  fixture = f;
  return true;
}

void frame(benchmark::State& state, const ValueSampling& sampling) {
  Fixture& f = *fixture;
  const BoatPalette palette;
  double t = f.start;
  std::size_t cells = 0, points = 0;
  for (auto _ : state) {
    for (int pane = 0; pane < kPanes; ++pane) {
      std::vector<OverlayRow> rows = build_overlay_rows(f.model, f.keys, f.metrics, t, sampling, palette);
      std::vector<ChartSeries> series = build_chart_series(f.model, f.keys, f.metrics, t, 120, 30, sampling, palette);
      cells += rows.size() * f.metrics.size();
      for (const ChartSeries& s : series)
        for (const ChartLine& line : s.lines) points += line.points.size();
      benchmark::DoNotOptimize(rows);
      benchmark::DoNotOptimize(series);
    }
    t += kFrame;
  }
  state.counters["points_per_frame"] = benchmark::Counter(static_cast<double>(points) / state.iterations());
  state.counters["cells_per_frame"] = benchmark::Counter(static_cast<double>(cells) / state.iterations());
}

void BM_FrameInterpolated(benchmark::State& state) { frame(state, ValueSampling::interpolated()); }
void BM_FrameDamped3s(benchmark::State& state) { frame(state, ValueSampling::damped(3.0)); }
void BM_FrameLast(benchmark::State& state) { frame(state, ValueSampling::last()); }

BENCHMARK(BM_FrameInterpolated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDamped3s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameLast)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const fs::path path = argc > 1 ? fs::path(argv[1]) : fs::path("large.tvd3");
  if (!prepare(path)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete fixture;
  return 0;
}
