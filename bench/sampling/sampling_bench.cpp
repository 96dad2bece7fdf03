// One frame of playback: every metric of the default pane and chart sets sampled for every
// boat at the playhead, the playhead moving at 60 frames per second through a long document.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "datasource/colstore/column_store.h"
#include "present/metric.h"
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

void sample_frames(benchmark::State& state, const present::ValueSampling& sampling) {
  const Fleet& f = fleet();
  std::vector<std::vector<std::string>> names;
  for (const auto& boat : f.boats) names.push_back(boat.channel_names());
  double playhead = kStart + 600;
  double sum = 0;
  for (auto _ : state) {
    for (std::size_t b = 0; b < f.boats.size(); ++b) {
      const datasource::BoatColumns& boat = f.boats[b];
      const datasource::ColumnSlice index = boat.index();
      for (const present::Metric& metric : f.metrics) {
        std::optional<std::string> channel = present::resolve_metric_channel(metric, names[b]);
        if (!channel) continue;
        const datasource::ColumnSlice column = boat.columns.at(*channel).slice();
        auto v = present::sample_value(sampling, index, column, playhead, present::angle_kind_of_channel(*channel));
        if (v) sum += *v;
      }
    }
    playhead += 1.0 / 60;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["samples_per_frame"] = static_cast<double>(f.boats.size() * f.metrics.size());
}

void BM_FrameInterpolated(benchmark::State& s) { sample_frames(s, {present::ValueSampling::Interpolated{}}); }
void BM_FrameDamped3s(benchmark::State& s) { sample_frames(s, {present::ValueSampling::Damped{3}}); }
void BM_FrameDamped60s(benchmark::State& s) { sample_frames(s, {present::ValueSampling::Damped{60}}); }
void BM_FrameLast(benchmark::State& s) { sample_frames(s, {present::ValueSampling::Last{}}); }

void BM_DampedSeriesChartLine(benchmark::State& state) {
  // A chart line over ten minutes of one channel.
  const datasource::BoatColumns& boat = fleet().boats[0];
  const datasource::ColumnSlice index = boat.index();
  const datasource::ColumnSlice column = boat.columns.at("TWD").slice();
  const std::size_t rows = static_cast<std::size_t>(600 * kRate);
  for (auto _ : state) {
    auto line = present::damped_series(index, column, 6000, 6000 + rows, 3, present::AngleKind::Direction);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
}

BENCHMARK(BM_FrameInterpolated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDamped3s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDamped60s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DampedSeriesChartLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
