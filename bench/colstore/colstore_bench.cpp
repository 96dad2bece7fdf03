// Sample-and-hold lookups over a 10-million-row column: advancing (playback) and random.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "datasource/colstore/column_store.h"

namespace {

// Ten million rows are large enough that both columns are far bigger than the CPU caches.
constexpr size_t kRows = 10'000'000;

struct Data {
  std::vector<double> index;
  std::vector<float> values;
  // Row k has index 1.7e9 + 0.1·k, one row every 0.1 s, and value k % 1000; for example, row 1234
  // holds 234.
  Data() : index(kRows), values(kRows) {
    for (size_t k = 0; k < kRows; ++k) {
      index[k] = 1.7e9 + 0.1 * static_cast<double>(k);
      values[k] = static_cast<float>(k % 1000);
    }
  }
};

// A function-local static, built once on the first call and then shared by both benchmarks. The
// cursor() call before each timed loop triggers it, so the ten-million-row fill is never timed.
const Data& data() {
  static const Data d;
  return d;
}

datasource::ColumnCursor cursor() {
  using namespace datasource;
  return ColumnCursor{ColumnSlice(ColumnType::Float32, data().values.data(), kRows),
                      ColumnSlice(ColumnType::Float64, data().index.data(), kRows), 0};
}

void BM_CursorSequential(benchmark::State& state) {
  auto c = cursor();
  double t = data().index.front();
  for (auto _ : state) {
    t += 0.0167;  // 60 lookups per second of data at 10 Hz
    // At 0.0167 per step, about six lookups fall in each 0.1-wide row. When the time passes the
    // last row, it wraps back to the first.
    if (t > data().index.back()) t = data().index.front();
    benchmark::DoNotOptimize(c.value_at(t));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CursorRandom(benchmark::State& state) {
  auto c = cursor();
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> pick(data().index.front(), data().index.back());
  // The 65536 times are drawn before the loop, so random number generation is not timed. Masking k
  // with 0xFFFF cycles through them without a bounds check.
  std::vector<double> times(1 << 16);
  for (auto& t : times) t = pick(rng);
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.value_at(times[k++ & 0xFFFF]));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CursorSequential);
BENCHMARK(BM_CursorRandom);

}  // namespace

BENCHMARK_MAIN();
