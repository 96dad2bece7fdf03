// Every derived channel of a fleet over a day of racing: n boats, 12 hours at 10 Hz, twelve
// races of about an hour each, evaluated as the presentation model does (one calculator per
// boat with the whole fleet, each calculated channel over all rows).

#include "ferrow-calc/calculator.h"
#include "ferrow-calc/fleet_memo.h"
#include "ferrow-calc/tests/sim_race.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ferrow;

testing::SimRace regatta(std::size_t boats) {
  testing::SimOptions options;
  options.speeds_mps.clear();
  for (std::size_t b = 0; b < boats; ++b) {
    options.speeds_mps.push_back(5.5 - 1.5 * static_cast<double>(b) / static_cast<double>(std::max<std::size_t>(1, boats - 1)));
  }
  options.rate_hz = 10;
  options.scale = 3;
  options.races = 12;
  options.race_spacing_s = 3600;
  return testing::simulate_race(options);
}

// The derived channels of all boats (all of them, or only the two fleet channels); returns how
// many values were computed.
std::size_t derive_all(const testing::SimRace& sim, bool share_fleet_series, bool fleet_only) {
  FleetLogMemo memo;
  std::size_t computed = 0;
  for (std::size_t b = 0; b < sim.boats.size(); ++b) {
    auto context = testing::sim_context(sim, b);
    if (share_fleet_series) context.memo = &memo;
    const auto calculator = build_channel_calculator(sim.boats[b], context);
    for (const auto& name : calculator.available()) {
      if (!calculator.has_output(name) || name == "TimeUTC" || name == "TimeLocal") continue;
      if (fleet_only && name != "Rank" && name != "DistanceToLeader") continue;
      const auto values = calculator.values(name);
      benchmark::DoNotOptimize(values.data());
      computed += values.size();
    }
  }
  return computed;
}

void run(benchmark::State& state, bool share_fleet_series, bool fleet_only) {
  const auto sim = regatta(static_cast<std::size_t>(state.range(0)));
  std::size_t computed = 0;
  for (auto _ : state) computed = derive_all(sim, share_fleet_series, fleet_only);
  state.counters["rows_per_boat"] = static_cast<double>(sim.boats[0].len());
  state.counters["values"] = static_cast<double>(computed);
  state.counters["ns_per_value"] = benchmark::Counter(static_cast<double>(computed) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every derived channel, the fleet's series shared between the boats' calculators.
void BM_AllDerivedChannels(benchmark::State& state) { run(state, true, false); }
// Only "Rank" and "DistanceToLeader": the part that grows with the square of the fleet.
void BM_FleetChannels(benchmark::State& state) { run(state, true, true); }
// Every derived channel, each boat's calculator evaluating the other boats' series itself.
void BM_AllDerivedChannelsUnshared(benchmark::State& state) { run(state, false, false); }

BENCHMARK(BM_AllDerivedChannels)->Arg(5)->Arg(10)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FleetChannels)->Arg(5)->Arg(10)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllDerivedChannelsUnshared)->Arg(5)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
