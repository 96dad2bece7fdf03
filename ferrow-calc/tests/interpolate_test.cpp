/*
 * Checks interpolate_at, which reads a ValueSeries of times and optional values at a given
 * instant. A table covers empty series, exact samples, skipped valueless samples, instants outside
 * the series and the gap rule: with limited set, the result is dropped when the two valued samples
 * around the instant are more than 5000 ms apart, while exactly 5000 still passes. A second test
 * checks that the overload taking a cursor gives the same answers as the plain one for any order
 * of queries.
 */
#include "ferrow-calc/interpolate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ferrow {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

ValueSeries series(std::vector<double> times, std::vector<double> values) {
  ValueSeries s;
  s.times = std::move(times);
  // NaN entries become empty optionals, so tables can mark missing samples inline.
  for (double v : values) s.values.push_back(std::isnan(v) ? std::nullopt : std::optional<double>(v));
  return s;
}

struct Case {
  const char* what;
  ValueSeries series;
  double t;
  bool limited;
  std::optional<double> expected;
};

TEST(InterpolateAt, Table) {
  const auto two = series({0, 1000}, {10, 20});
  const auto wide = series({0, 6000}, {10, 20});
  // Worked values: "between" gives 10 + (20 - 10) * 250 / 1000 = 12.5, and at a valueless sample
  // at 1000 the valued neighbours 10 and 30 give 20.
  const std::vector<Case> cases = {
      {"empty", series({}, {}), 0, false, std::nullopt},
      {"at a sample", two, 1000, true, 20.0},
      {"at the first sample", two, 0, true, 10.0},
      {"between", two, 250, true, 12.5},
      {"before the first", two, -1, false, std::nullopt},
      {"after the last", two, 1001, false, std::nullopt},
      {"gap too wide", wide, 3000, true, std::nullopt},
      {"gap allowed without the rule", wide, 3000, false, 15.0},
      {"skips samples without value", series({0, 1000, 2000}, {10, NaN, 30}), 500, true, 15.0},
      {"at a sample without value", series({0, 1000, 2000}, {10, NaN, 30}), 1000, true, 20.0},
      {"valued samples too far on both sides",
       series({0, 5500, 6000, 6500, 12000}, {10, NaN, NaN, NaN, 30}), 6000, true, std::nullopt},
      {"the same, without the rule", series({0, 5500, 6000, 6500, 12000}, {10, NaN, NaN, NaN, 30}), 6000,
       false, 20.0},
      {"earlier sample too old", series({0, 7000}, {10, 20}), 6000, true, std::nullopt},
      {"nothing valued before", series({0, 1000, 2000}, {NaN, NaN, 30}), 500, false, std::nullopt},
      {"nothing valued after", series({0, 1000, 2000}, {10, NaN, NaN}), 1500, false, std::nullopt},
      {"equal times take the later", series({0, 1000, 1000}, {10, 20, 30}), 1000, false, 30.0},
      {"gap rule at exactly the limit", series({0, 5000}, {0, 50}), 2500, true, 25.0},
  };
  for (const auto& c : cases) {
    // The third argument switches the gap rule on or off and the last one is its limit in ms.
    const auto got = interpolate_at(c.series, c.t, c.limited, 5000);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    if (c.expected) {
      EXPECT_DOUBLE_EQ(*got, *c.expected) << c.what;
    }
  }
}

TEST(InterpolateAt, CursorGivesTheSameAnswersInAnyOrder) {
  // The fixed seed makes the series and the probes the same on every run.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> step(10, 3000), value(-100, 100), when(-2000, 120000);
  ValueSeries s;
  for (double t = 0; t < 100000; t += step(random)) {
    s.times.push_back(t);
    // Roughly one sample in five has no value.
    s.values.push_back(random() % 5 == 0 ? std::nullopt : std::optional<double>(value(random)));
  }
  // A single cursor is shared by every call in the loop, so each answer must not depend on where
  // the previous probe left it.
  std::atomic<std::size_t> cursor{0};
  std::vector<double> probes;
  for (double t = -1000; t < 110000; t += 97) probes.push_back(t);  // ascending, as the fleet asks
  for (int k = 0; k < 500; ++k) probes.push_back(when(random));     // then anywhere
  // Probing at every sample time exercises the exact-match path.
  for (double t : s.times) probes.push_back(t);
  for (double t : probes) {
    EXPECT_EQ(interpolate_at(s, t, true, 5000, cursor), interpolate_at(s, t, true, 5000)) << t;
    EXPECT_EQ(interpolate_at(s, t, false, 5000, cursor), interpolate_at(s, t, false, 5000)) << t;
  }
  cursor = 1u << 30;  // a cursor beyond the series is only a poor hint
  EXPECT_EQ(interpolate_at(s, 5000, false, 5000, cursor), interpolate_at(s, 5000, false, 5000));
}

}  // namespace
}  // namespace ferrow
