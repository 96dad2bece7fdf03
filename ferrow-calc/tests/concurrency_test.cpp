// Calculators queried from several threads at once give what one thread gives.

#include "ferrow-calc/calculator.h"
#include "ferrow-calc/fleet_memo.h"
#include "ferrow-calc/tests/sim_race.h"

#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <thread>

namespace ferrow {
namespace {

// The calculated channels compared between the serial and the shared calculator.
const std::vector<std::string> NAMES = {"Leg", "VMC", "XTE", "LogAlongCourse", "Rank", "DistanceToLeader", "ROT",
                                        "TimeToGunCalc"};

// Missing values come out as NaN, and NaN never equals itself, so two NaNs are matched separately.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(Concurrency, OneCalculatorManyThreads) {
  testing::SimOptions options;
  options.races = 2;
  options.race_spacing_s = 1500;
  const auto sim = testing::simulate_race(options);
  const auto context = testing::sim_context(sim, 1);

  std::vector<std::vector<double>> expected;
  {
    // The reference values come from a calculator of their own, so the shared one below starts
    // with empty caches.
    const auto serial = build_channel_calculator(sim.boats[1], context);
    for (const auto& name : NAMES) expected.push_back(serial.values(name));
  }

  // A fresh calculator, so its caches are built while several threads ask at once: each thread
  // walks every channel, starting at a different one and going through the rows in a different order.
  const auto shared = build_channel_calculator(sim.boats[1], context);
  constexpr int threads = 6;
  // Each thread counts into its own slot, so no two threads write one element; the counts are read
  // only after the workers have joined.
  std::vector<std::size_t> mismatches(threads, 0);
  // Every worker blocks until all have arrived, so the queries start together.
  std::latch go(threads);
  {
    std::vector<std::jthread> workers;
    for (int w = 0; w < threads; ++w) {
      workers.emplace_back([&, w] {
        go.arrive_and_wait();
        const std::size_t rows = sim.boats[1].len();
        for (std::size_t n = 0; n < NAMES.size(); ++n) {
          const std::size_t c = (n + static_cast<std::size_t>(w)) % NAMES.size();
          for (std::size_t k = 0; k < rows; ++k) {
            // Odd threads go from the last row to the first, and even ones jump 7 rows at a time
            // from offset w, so threads hit rows in different orders.
            const std::size_t row = w % 2 ? rows - 1 - k : (k * 7 + static_cast<std::size_t>(w)) % rows;
            const auto v = shared.value_at(row, NAMES[c]);
            // A missing answer is compared as NaN, the way values() writes it.
            if (!same(v ? *v : NAN, expected[c][row])) ++mismatches[w];
          }
        }
      });
    }
  }
  // The jthreads were joined when their vector left the scope above, so the counts are final here.
  for (int w = 0; w < threads; ++w) EXPECT_EQ(mismatches[w], 0u) << "thread " << w;
}

TEST(Concurrency, WholeFleetInParallelSharingOneMemo) {
  const auto sim = testing::simulate_race(testing::SimOptions{});
  std::vector<std::vector<double>> serial(sim.boats.size()), parallel(sim.boats.size());
  for (std::size_t b = 0; b < sim.boats.size(); ++b) {
    const auto context = testing::sim_context(sim, b);
    serial[b] = build_channel_calculator(sim.boats[b], context).values("DistanceToLeader");
  }
  // One memo shared by every boat's context, so the calculators use it while running at the same
  // time.
  FleetLogMemo memo;
  std::vector<testing::TestContext> contexts;
  for (std::size_t b = 0; b < sim.boats.size(); ++b) {
    contexts.push_back(testing::sim_context(sim, b));
    contexts.back().memo = &memo;
  }
  std::latch go(static_cast<std::ptrdiff_t>(sim.boats.size()));
  {
    std::vector<std::jthread> workers;
    for (std::size_t b = 0; b < sim.boats.size(); ++b) {
      workers.emplace_back([&, b] {
        go.arrive_and_wait();
        // Each thread writes only its own parallel[b].
        parallel[b] = build_channel_calculator(sim.boats[b], contexts[b]).values("DistanceToLeader");
      });
    }
  }
  for (std::size_t b = 0; b < sim.boats.size(); ++b) {
    ASSERT_EQ(parallel[b].size(), serial[b].size());
    for (std::size_t row = 0; row < serial[b].size(); ++row) {
      EXPECT_TRUE(same(parallel[b][row], serial[b][row])) << "boat " << b << " row " << row;
    }
  }
}

}  // namespace
}  // namespace ferrow
