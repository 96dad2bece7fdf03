// One frame of playback: every metric of the default pane and chart sets sampled for every
// boat at the playhead, the playhead moving at 60 frames per second through a long document.
// Damped frames are measured side by side at windows from 3 s to 1 h: summing every row of the
// window (the direct sums) and reading the columns' running sums through the cache the panes use.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datasource/colstore/column_store.h"
#include "present/metric.h"
#include "present/sampling/running_sums.h"
#include "present/sampling/value_sampling.h"

namespace {

constexpr int kBoats = 12;
constexpr double kRate = 10;         // samples per second
constexpr double kHours = 8;         // of logged data per boat
constexpr double kStart = 1.7e9;

struct Fleet {
  std::vector<datasource::BoatColumns> boats;
  std::vector<present::Metric> metrics;
};

const Fleet& fleet() {
  static const Fleet f = [] {
    Fleet out;
    const present::MetricSet pane = present::MetricSet::default_pane();
    const present::MetricSet chart = present::MetricSet::default_chart();
    for (const auto* set : {&pane, &chart}) {
      out.metrics.insert(out.metrics.end(), set->before_gun.begin(), set->before_gun.end());
      out.metrics.insert(out.metrics.end(), set->after_gun.begin(), set->after_gun.end());
    }
    std::vector<std::string> channels = pane.distinct_channels();
    for (const std::string& c : chart.distinct_channels()) channels.push_back(c);
    const std::size_t rows = static_cast<std::size_t>(kHours * 3600 * kRate);
    for (int b = 0; b < kBoats; ++b) {
      std::vector<double> index(rows);
      for (std::size_t r = 0; r < rows; ++r) index[r] = kStart + static_cast<double>(r) / kRate;
      datasource::BoatColumns boat(std::move(index));
      for (std::size_t c = 0; c < channels.size(); ++c) {
        std::vector<double> values(rows);
        for (std::size_t r = 0; r < rows; ++r) {
          // Every 50th row missing, so lookups step over NaN.
          values[r] = r % 50 == 7 ? NAN : std::fmod(static_cast<double>(r) * 0.37 + c * 40.0 + b, 360.0);
        }
        boat.columns.emplace(channels[c], datasource::Column::owned(std::move(values)));
      }
      out.boats.push_back(std::move(boat));
    }
    return out;
  }();
  return f;
}

// With `sums`, damped values read the columns' running sums from it (built before the timing).
void sample_frames(benchmark::State& state, const present::ValueSampling& sampling,
                   present::RunningSumsCache* sums = nullptr) {
  const Fleet& f = fleet();
  std::vector<std::vector<std::string>> names;
  for (const auto& boat : f.boats) names.push_back(boat.channel_names());
  auto sample_all = [&](double playhead) {
    double sum = 0;
    for (std::size_t b = 0; b < f.boats.size(); ++b) {
      const datasource::BoatColumns& boat = f.boats[b];
      const datasource::ColumnSlice index = boat.index();
      for (const present::Metric& metric : f.metrics) {
        std::optional<std::string> channel = present::resolve_metric_channel(metric, names[b]);
        if (!channel) continue;
        const datasource::Column& column = boat.columns.at(*channel);
        const present::AngleKind kind = present::angle_kind_of_channel(*channel);
        std::shared_ptr<const present::RunningSums> running;
        if (sums) running = sums->sums_for(b, *channel, column, kind);
        auto v = present::sample_value(sampling, index, column.slice(), playhead, kind, running.get());
        if (v) sum += *v;
      }
    }
    return sum;
  };
  // Two hours in, so that the longest window is full.
  double playhead = kStart + 7200;
  if (sums) {
    const auto start = std::chrono::steady_clock::now();
    sample_all(playhead);
    state.counters["sums_build_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["sums_MiB"] = static_cast<double>(sums->bytes()) / 1048576.0;
  }
  double sum = 0;
  for (auto _ : state) {
    sum += sample_all(playhead);
    playhead += 1.0 / 60;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["samples_per_frame"] = static_cast<double>(f.boats.size() * f.metrics.size());
}

void BM_FrameInterpolated(benchmark::State& s) { sample_frames(s, {present::ValueSampling::Interpolated{}}); }
void BM_FrameLast(benchmark::State& s) { sample_frames(s, {present::ValueSampling::Last{}}); }
// The window in seconds is the argument.
void BM_FrameDampedDirectSums(benchmark::State& s) {
  sample_frames(s, {present::ValueSampling::Damped{static_cast<double>(s.range(0))}});
}
void BM_FrameDampedRunningSums(benchmark::State& s) {
  present::RunningSumsCache cache;
  sample_frames(s, {present::ValueSampling::Damped{static_cast<double>(s.range(0))}}, &cache);
}

// A chart line over ten minutes of one channel, its sums built for the line or the column's own.
void chart_line(benchmark::State& state, bool column_sums) {
  const datasource::BoatColumns& boat = fleet().boats[0];
  const datasource::ColumnSlice index = boat.index();
  const datasource::ColumnSlice column = boat.columns.at("TWD").slice();
  const std::size_t rows = static_cast<std::size_t>(600 * kRate);
  std::optional<present::RunningSums> sums;
  if (column_sums) sums.emplace(column, present::AngleKind::Direction);
  for (auto _ : state) {
    auto line = present::damped_series(index, column, 6000, 6000 + rows, 3, present::AngleKind::Direction,
                                       sums ? &*sums : nullptr);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
}
// Building one column's running sums (eight hours at 10 Hz): a plain channel and an angle.
void BM_BuildRunningSums(benchmark::State& state) {
  const datasource::BoatColumns& boat = fleet().boats[0];
  const bool angle = state.range(0) != 0;
  const datasource::ColumnSlice column = boat.columns.at(angle ? "TWD" : "TWS").slice();
  std::size_t bytes = 0;
  for (auto _ : state) {
    present::RunningSums sums(column, angle ? present::AngleKind::Direction : present::AngleKind::Linear);
    bytes = sums.bytes();
    benchmark::DoNotOptimize(sums);
  }
  state.counters["MiB"] = static_cast<double>(bytes) / 1048576.0;
  state.SetLabel(angle ? "angle" : "plain");
}

void BM_DampedSeriesChartLine(benchmark::State& s) { chart_line(s, false); }
void BM_DampedSeriesChartLineColumnSums(benchmark::State& s) { chart_line(s, true); }

BENCHMARK(BM_FrameInterpolated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDampedDirectSums)->Arg(3)->Arg(60)->Arg(600)->Arg(3600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDampedRunningSums)->Arg(3)->Arg(60)->Arg(600)->Arg(3600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildRunningSums)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DampedSeriesChartLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DampedSeriesChartLineColumnSums)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
