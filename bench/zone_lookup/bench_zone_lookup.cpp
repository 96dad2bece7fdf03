// The position-to-zone lookup over the built-in boundaries: reading them (the first-use cost),
// lookups at random positions over the globe and at positions on land only (most of which reach
// polygon leaves near coasts and borders), and the full lookup with the known-zone check. The
// counters give the memory the boundaries hold: heap bytes and the built-in file's bytes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "datasource/zones/embedded_zone_boundaries.h"
#include "datasource/zones/position_zone.h"
#include "datasource/zones/zone_boundaries.h"

namespace {

using datasource::ZoneBoundaries;

struct Position {
  double latitude, longitude;
};

const ZoneBoundaries& boundaries() { return *datasource::builtin_zone_boundaries(); }

// Evenly spread over the sphere; `land_only` keeps those that have a zone.
std::vector<Position> positions(bool land_only) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Position> out;
  while (out.size() < 100000) {
    const Position p{std::asin(2 * unit(random) - 1) * 180 / std::numbers::pi, unit(random) * 360 - 180};
    if (!land_only || boundaries().zone_at(p.latitude, p.longitude)) out.push_back(p);
  }
  return out;
}

void memory_counters(benchmark::State& state) {
  state.counters["heap_bytes"] = static_cast<double>(boundaries().heap_bytes());
  state.counters["file_bytes"] = static_cast<double>(datasource::embedded_zone_boundaries().size());
}

void BM_ReadBoundaries(benchmark::State& state) {
  for (auto _ : state) {
    auto parsed = ZoneBoundaries::parse(datasource::embedded_zone_boundaries());
    benchmark::DoNotOptimize(parsed);
  }
  memory_counters(state);
}
BENCHMARK(BM_ReadBoundaries)->Unit(benchmark::kMillisecond);

void lookups(benchmark::State& state, bool land_only) {
  const auto points = positions(land_only);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = points[i++ % points.size()];
    benchmark::DoNotOptimize(boundaries().zone_at(p.latitude, p.longitude));
  }
  state.SetItemsProcessed(state.iterations());
  memory_counters(state);
}

void BM_LookupGlobe(benchmark::State& state) { lookups(state, false); }
BENCHMARK(BM_LookupGlobe);

void BM_LookupLand(benchmark::State& state) { lookups(state, true); }
BENCHMARK(BM_LookupLand);

void BM_TimeZoneAtPositionLand(benchmark::State& state) {
  const auto points = positions(true);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = points[i++ % points.size()];
    benchmark::DoNotOptimize(datasource::time_zone_at_position(p.latitude, p.longitude));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimeZoneAtPositionLand);

}  // namespace

BENCHMARK_MAIN();
