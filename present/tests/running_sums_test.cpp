#include "present/sampling/running_sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "present/sampling/value_sampling.h"

namespace present {
namespace {

using datasource::ColumnType;

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Tolerances of the running sums against the direct sums. The data below stay within ±1000 over
// fewer than 20000 rows, so a prefix sum is at most 2e7 and its rounding about 2e7 x 2.2e-16 =
// 4.4e-9; a difference of two of them divided by the count stays well inside 1e-7. Sines and
// cosines sum to at most 2e4, so angles agree within 1e-7 degrees unless a window's samples
// nearly cancel (the data avoid that).
constexpr double kLinearTolerance = 1e-7;
constexpr double kAngleTolerance = 1e-7;

struct Channel {
  std::vector<double> times;
  std::vector<double> values;
  ColumnSlice index() const { return {ColumnType::Float64, times.data(), times.size()}; }
  ColumnSlice column() const { return {ColumnType::Float64, values.data(), values.size()}; }
};

// 10 Hz for half an hour with a two-minute gap, runs of missing rows (one of 200 rows, others
// short) and single missing rows. Angles swing across the wrap point of their kind.
Channel make_channel(AngleKind kind) {
  Channel c;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> step(-2.0, 2.0);
  double v = kind == AngleKind::Linear ? 500.0 : 0.0;
  for (int r = 0; r < 18000; ++r) {
    c.times.push_back(1.7e9 + r * 0.1 + (r >= 9000 ? 120.0 : 0.0));
    v += step(random);
    if (kind == AngleKind::Linear) v = std::clamp(v, -1000.0, 1000.0);
    const bool missing = (r >= 4000 && r < 4200) || r % 97 == 0 || (r >= 12000 && r < 12005);
    if (missing) {
      c.values.push_back(NaN);
    } else if (kind == AngleKind::Direction) {
      c.values.push_back(wrap_angle(v, kind));  // swings through 0/360
    } else if (kind == AngleKind::SignedAngle) {
      c.values.push_back(wrap_angle(180.0 + v, kind));  // swings through -180/180
    } else {
      c.values.push_back(v);
    }
  }
  return c;
}

double angle_difference(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360.0 - d);
}

void expect_same(std::optional<double> sums, std::optional<double> direct, AngleKind kind, const std::string& what) {
  ASSERT_EQ(sums.has_value(), direct.has_value()) << what;
  if (!direct) return;
  if (kind == AngleKind::Linear) {
    EXPECT_NEAR(*sums, *direct, kLinearTolerance) << what;
  } else {
    EXPECT_LE(angle_difference(*sums, *direct), kAngleTolerance) << what;
  }
}

TEST(RunningSums, DampedValuesMatchTheDirectSums) {
  for (AngleKind kind : {AngleKind::Linear, AngleKind::Direction, AngleKind::SignedAngle}) {
    const Channel c = make_channel(kind);
    const RunningSums sums(c.column(), kind);
    const double first = c.times.front(), last = c.times.back();
    const double moments[] = {
        first - 1,              // before the data: none
        first,                  // the window reaches before the first row
        first + 0.35,           //
        first + 400.05,         // inside the run of 200 missing rows: none for short windows
        first + 420.0,          // just after it
        first + 899.95,         // the last row before the gap
        first + 960.0,          // inside the gap: only older rows
        first + 1200.0,         // around the short run of missing rows
        last,                   // the last row
        last + 5000,            // long after the data
    };
    // Not positive or not finite: 3 s. 3600 s reaches past the first row from everywhere.
    const double windows[] = {0.0, -1.0, NaN, 0.05, 0.1, 3.0, 10.0, 60.0, 600.0, 3600.0};
    for (double t : moments) {
      for (double w : windows) {
        const std::string what = "t=" + std::to_string(t - first) + " w=" + std::to_string(w);
        expect_same(sample_damped(c.index(), c.column(), sums, t, w),
                    sample_damped(c.index(), c.column(), t, w, kind), kind, what);
      }
    }
    // Every row as a moment, at a short and a long window.
    for (std::size_t r = 0; r < c.times.size(); r += 7) {
      for (double w : {3.0, 3600.0}) {
        expect_same(sample_damped(c.index(), c.column(), sums, c.times[r], w),
                    sample_damped(c.index(), c.column(), c.times[r], w, kind), kind, "row " + std::to_string(r));
      }
    }
  }
}

TEST(RunningSums, MeansOverLongSpansMatchTheDirectSums) {
  const Channel c = make_channel(AngleKind::Direction);
  const RunningSums sums(c.column(), AngleKind::Direction);
  const double first = c.times.front();
  // A track's tail: the mean over [t0, t1] equals the damped value at t1 with a window of t1 - t0.
  for (double span : {1.0, 30.0, 600.0, 1700.0}) {
    const double t1 = first + 1750.0, t0 = t1 - span;
    expect_same(mean_between(c.index(), c.column(), sums, t0, t1),
                sample_damped(c.index(), c.column(), t1, span, AngleKind::Direction), AngleKind::Direction,
                "span " + std::to_string(span));
  }
  EXPECT_FALSE(mean_between(c.index(), c.column(), sums, first + 400.5, first + 410.0));  // only missing rows
  EXPECT_FALSE(mean_between(c.index(), c.column(), sums, first + 950.0, first + 1000.0));  // inside the gap
  EXPECT_FALSE(mean_between(c.index(), c.column(), sums, first + 20.0, first + 10.0));    // an empty span
}

TEST(RunningSums, AllMissingWindowsGiveNoneAndWrapAroundAveragesAlongTheCircle) {
  Channel c{{0, 1, 2, 3, 4, 5}, {350, NaN, NaN, NaN, 10, 20}};
  const RunningSums dir(c.column(), AngleKind::Direction);
  EXPECT_FALSE(sample_damped(c.index(), c.column(), dir, 3, 1.5));  // rows 1 to 3: all missing
  EXPECT_EQ(dir.count(1, 4), 0u);
  EXPECT_EQ(dir.count(0, 6), 3u);
  EXPECT_LT(angle_difference(*sample_damped(c.index(), c.column(), dir, 4, 4), 0.0), 1e-9);  // 350 and 10: not 180
  EXPECT_NEAR(*dir.mean(4, 6), 15.0, 1e-9);
  const RunningSums signed_angle(Channel{{0, 1}, {170, -170}}.column(), AngleKind::SignedAngle);
  EXPECT_NEAR(*signed_angle.mean(0, 2), -180.0, 1e-9);
}

TEST(RunningSums, LargeValuesKeepTheirPrecision) {
  // Times as values: the sums subtract the first sample, so a one-row window keeps its digits.
  Channel c;
  for (int r = 0; r < 20000; ++r) {
    c.times.push_back(r * 0.1);
    c.values.push_back(1.7e9 + r * 0.1);
  }
  const RunningSums sums(c.column(), AngleKind::Linear);
  EXPECT_NEAR(*sums.mean(19999, 20000), c.values.back(), 1e-6);  // without the reference: about 1e-2
  EXPECT_NEAR(*sample_damped(c.index(), c.column(), sums, c.times.back(), 1.0),
              *sample_damped(c.index(), c.column(), c.times.back(), 1.0, AngleKind::Linear), 1e-6);
}

TEST(RunningSums, InfiniteSamplesFallBackToTheDirectSum) {
  Channel c{{0, 1, 2, 3, 4}, {1, std::numeric_limits<double>::infinity(), 3, 4, 5}};
  const RunningSums sums(c.column(), AngleKind::Linear);
  EXPECT_TRUE(std::isinf(*sample_damped(c.index(), c.column(), sums, 2, 1.5)));
  // The infinity poisons every later prefix sum; windows without it still read 4.5.
  EXPECT_EQ(*sample_damped(c.index(), c.column(), sums, 4, 1.5), 4.5);
}

TEST(RunningSums, SumsOverPartOfTheRowsAnswerOnlyForThem) {
  Channel c{{0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}};
  const RunningSums part(c.column(), AngleKind::Linear, 2, 4);
  EXPECT_EQ(part.first_row(), 2u);
  EXPECT_EQ(part.end_row(), 4u);
  EXPECT_TRUE(part.covers(2, 4));
  EXPECT_FALSE(part.covers(1, 4));
  EXPECT_EQ(*part.mean(2, 4), 3.5);
  // A window beyond them is summed directly.
  EXPECT_EQ(*sample_damped(c.index(), c.column(), part, 4, 10), 3.0);
}

TEST(RunningSumsCache, BuildsOncePerColumnAndAgainWhenTheColumnChanges) {
  RunningSumsCache cache;
  datasource::Column first = datasource::Column::owned({1, 2, 3});
  auto a = cache.sums_for(0, "TWS", first, AngleKind::Linear);
  EXPECT_EQ(cache.sums_for(0, "TWS", first, AngleKind::Linear), a);
  EXPECT_NE(cache.sums_for(1, "TWS", first, AngleKind::Linear), a);       // another boat
  EXPECT_NE(cache.sums_for(0, "TWS", first, AngleKind::Direction), a);    // another kind
  // A recalculated channel is a new column, even should its values land at the old address.
  datasource::Column second = datasource::Column::owned({10, 20, 30});
  auto b = cache.sums_for(0, "TWS", second, AngleKind::Linear);
  ASSERT_NE(b, a);
  EXPECT_EQ(*b->mean(0, 3), 20.0);
  EXPECT_EQ(*a->mean(0, 3), 2.0);  // sums handed out earlier stay valid
  EXPECT_GT(cache.bytes(), 0u);
}

}  // namespace
}  // namespace present
