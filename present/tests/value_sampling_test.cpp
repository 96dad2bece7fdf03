/*
 * Checks three ways of reading a channel's value at a time: interpolating between neighbouring
 * samples, holding the last value, and averaging a damped window. The tests also cover the batch
 * damped_series, sample_value dispatch on a ValueSampling mode, the mode's labels and sanitizing,
 * and the choice of angle kind from a channel name. Channel keeps time and value vectors side by
 * side and hands out Float64 ColumnSlice views of their storage. The expected numbers pin down the
 * sampler's rules for gaps, NaN skipping, angle wrapping along the shorter arc, and window
 * defaults.
 */
#include "present/sampling/value_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace present {
namespace {

using datasource::ColumnType;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// The slices point into the vectors' own data, so take them only after the vectors have stopped
// growing.
struct Channel {
  std::vector<double> times;
  std::vector<double> values;
  ColumnSlice index() const { return {ColumnType::Float64, times.data(), times.size()}; }
  ColumnSlice column() const { return {ColumnType::Float64, values.data(), values.size()}; }
};

// ASSERT_EQ on presence returns before the dereference, so got is read only when both values
// exist. The streamed message shows got, or NaN when got is absent.
void expect_value(std::optional<double> got, std::optional<double> want, double tol = 1e-9) {
  ASSERT_EQ(got.has_value(), want.has_value()) << (got ? *got : NaN);
  if (want) {
    EXPECT_NEAR(*got, *want, tol);
  }
}

// Before the first sample (t = 9) and for a NaN time, all three samplers give nothing. After the
// last sample (t = 13), interpolation gives nothing while sample_last still returns 3, even at t =
// 1e9.
TEST(ValueSampling, NothingBeforeTheFirstSampleAndAfterTheLastOnlyLast) {
  Channel c{{10, 11, 12}, {1, 2, 3}};
  for (double t : {9.0, NaN}) {
    EXPECT_FALSE(sample_interpolated(c.index(), c.column(), t, AngleKind::Linear));
    EXPECT_FALSE(sample_damped(c.index(), c.column(), t, 3, AngleKind::Linear));
    EXPECT_FALSE(sample_last(c.index(), c.column(), t));
  }
  EXPECT_FALSE(sample_interpolated(c.index(), c.column(), 13, AngleKind::Linear));
  expect_value(sample_last(c.index(), c.column(), 1e9), 3.0);  // held without a time limit
  Channel empty;
  EXPECT_FALSE(sample_last(empty.index(), empty.column(), 0));
  EXPECT_FALSE(sample_interpolated(empty.index(), empty.column(), 0, AngleKind::Linear));
  EXPECT_FALSE(sample_damped(empty.index(), empty.column(), 0, 3, AngleKind::Linear));
}

TEST(ValueSampling, InterpolationTable) {
  struct Case {
    Channel c;
    double t;
    AngleKind kind;
    std::optional<double> want;
  };
  // Neighbours 6 s apart give nothing and neighbours 4 s apart give the midpoint, so the largest
  // allowed gap lies between the two. In the angle cases, 350 and 20 meet across 0 at 5, and 170
  // and -170 meet at -180 rather than at 0. At t = 2, with finite values only at 0 and 4, the
  // result is 20. Moving the after-sample to 7 gives nothing.
  const Case cases[] = {
      // At a sample: stored as is, even outside the wrap range; a moment later wrapped.
      {{{0, 1}, {365, 365}}, 0, AngleKind::Direction, 365.0},
      {{{0, 1}, {365, 365}}, 0.001, AngleKind::Direction, 5.0},
      {{{0, 2, 4}, {0, 10, 20}}, 3, AngleKind::Linear, 15.0},
      // Gap 6 s: none; 4 s: the midpoint.
      {{{-4, 2}, {0, 10}}, 0, AngleKind::Linear, std::nullopt},
      {{{-2, 2}, {0, 10}}, 0, AngleKind::Linear, 5.0},
      // Shorter arc.
      {{{0, 2}, {350, 20}}, 1, AngleKind::Direction, 5.0},
      {{{0, 2}, {170, -170}}, 1, AngleKind::SignedAngle, -180.0},
      // NaN runs are skipped within reach, not beyond it.
      {{{0, 1, 2, 3, 4}, {0, NaN, NaN, NaN, 40}}, 2, AngleKind::Linear, 20.0},
      {{{0, 1, 2, 3, 7}, {0, NaN, NaN, NaN, 70}}, 2, AngleKind::Linear, std::nullopt},
      {{{-6, 0, 1}, {1, NaN, 5}}, 0.5, AngleKind::Linear, std::nullopt},  // before-sample beyond 5 s
      {{{0, 1, 2}, {NaN, NaN, 5}}, 1.5, AngleKind::Linear, std::nullopt}, // none before
      {{{0, 1, 2}, {1, NaN, NaN}}, 0.5, AngleKind::Linear, std::nullopt}, // none after
      // A NaN exactly at t interpolates around it.
      {{{0, 1, 2}, {0, NaN, 20}}, 1, AngleKind::Linear, 10.0},
  };
  // SCOPED_TRACE tags each failure with the case's time.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t);
    expect_value(sample_interpolated(k.c.index(), k.c.column(), k.t, k.kind), k.want);
  }
}

TEST(ValueSampling, DampedTable) {
  // Row 3 holds NaN, so any window that covers it averages only the finite rows.
  Channel c{{0, 1, 2, 3, 4, 5, 6}, {0, 10, 20, NaN, 40, 50, 60}};
  struct Case {
    double t, window;
    std::optional<double> want;
  };
  // At t = 6, a 2 s window covers rows 4–6 and gives (40+50+60)/3 = 50, and a 1 s window covers
  // rows 5–6 and gives 55. A window of 0, a negative one, NaN or infinity falls back to 3 s: rows
  // 3–6, with NaN skipped, again give 50. At t = 0 only row 0 is in the window, so the result is
  // 0.
  const Case cases[] = {
      {6, 2, 50.0},                  // rows 4..6
      {6, 1, 55.0},
      {6, 0, 50.0},                  // 0 means 3 s: rows 3..6, NaN skipped
      {6, -1, 50.0},
      {6, NaN, 50.0},
      {6, Inf, 50.0},
      {3, 0.5, std::nullopt},        // only a NaN row in the window
      {2.5, 0.4, std::nullopt},      // no row in the window
      {100, 3, std::nullopt},        // long after the log
      {0, 3, 0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t);
    expect_value(sample_damped(c.index(), c.column(), k.t, k.window, AngleKind::Linear), k.want);
  }
  // Directions are averaged on the circle: 350 and 20 give 5. Signed angles 170 and -170 give
  // -180.
  Channel dir{{0, 1}, {350, 20}};
  expect_value(sample_damped(dir.index(), dir.column(), 1, 3, AngleKind::Direction), 5.0);
  Channel signed_angle{{0, 1}, {170, -170}};
  expect_value(sample_damped(signed_angle.index(), signed_angle.column(), 1, 3, AngleKind::SignedAngle), -180.0);
}

TEST(ValueSampling, DampedSeriesAgreesWithSingleValues) {
  Channel c;
  for (int i = 0; i < 200; ++i) {
    // Times advance by 0.5 s but jump by 7 s after row 100: row 100 is at 50 and row 101 at 57.5.
    c.times.push_back(i * 0.5 + (i > 100 ? 7 : 0));  // a gap in the middle
    c.values.push_back(i % 17 == 0 ? NaN : std::fmod(i * 37.0, 360.0));
  }
  // An infinite value at row 150, together with NaN on every 17th row, tests whether the series
  // still matches the single reads around these rows.
  c.values[150] = Inf;  // an infinite sample poisons running sums
  for (AngleKind kind : {AngleKind::Linear, AngleKind::Direction, AngleKind::SignedAngle}) {
    for (double w : {0.0, 1.0, 2.5, 10.0}) {
      auto series = damped_series(c.index(), c.column(), 20, 190, w, kind);
      // The series covers rows [20, 190), so it has 170 entries and entry k−20 belongs to row k.
      ASSERT_EQ(series.size(), 170u);
      for (std::size_t k = 20; k < 190; ++k) {
        auto single = sample_damped(c.index(), c.column(), c.times[k], w, kind);
        ASSERT_EQ(series[k - 20].has_value(), single.has_value()) << k;
        if (!single) continue;
        // Non-finite results are compared only by class, NaN against NaN and infinity against
        // infinity.
        if (!std::isfinite(*single)) {
          EXPECT_EQ(std::isnan(*single), std::isnan(*series[k - 20])) << k;
          EXPECT_EQ(std::isinf(*single), std::isinf(*series[k - 20])) << k;
        } else if (kind == AngleKind::Linear) {
          EXPECT_NEAR(*series[k - 20], *single, 1e-6) << k;
        } else {
          // Angles are compared modulo 360, so 0 and 360, or 180 and −180, count as the same
          // value.
          double d = std::fabs(*series[k - 20] - *single);
          EXPECT_LT(std::min(d, 360 - d), 1e-6) << k;
        }
      }
    }
  }
}

TEST(ValueSampling, DampedSeriesRefusesBadRanges) {
  Channel c{{0, 1, 2}, {1, 2, 3}};
  // An empty row range (1, 1) and an end past the last row (4 > 3) both give an empty series.
  EXPECT_TRUE(damped_series(c.index(), c.column(), 1, 1, 3, AngleKind::Linear).empty());
  EXPECT_TRUE(damped_series(c.index(), c.column(), 0, 4, 3, AngleKind::Linear).empty());
  Channel shorter{{0, 1, 2}, {1, 2}};
  // An index and a column of different lengths also give an empty series.
  EXPECT_TRUE(damped_series(shorter.index(), shorter.column(), 0, 2, 3, AngleKind::Linear).empty());
  // A window with only NaN rows gives none.
  Channel nan{{0, 1, 2}, {NaN, NaN, 3}};
  // A 0.5 s window around each whole-second time holds only that row, so rows 0 and 1, which are
  // NaN, give nothing.
  auto s = damped_series(nan.index(), nan.column(), 0, 3, 0.5, AngleKind::Linear);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_FALSE(s[0]);
  EXPECT_FALSE(s[1]);
  EXPECT_EQ(s[2], 3.0);
}

// Only row 0 has a value. At t = 32 it is 32 rows back and is still found. At t = 33 it is 33 rows
// back and out of reach. t = 32.9 still lands on row 32.
TEST(ValueSampling, LastLooksBack32Rows) {
  Channel c;
  for (int i = 0; i < 40; ++i) {
    c.times.push_back(i);
    c.values.push_back(i == 0 ? 7.0 : NaN);
  }
  expect_value(sample_last(c.index(), c.column(), 32), 7.0);    // row 0 is 32 rows back
  EXPECT_FALSE(sample_last(c.index(), c.column(), 33));         // 33 rows back: too far
  expect_value(sample_last(c.index(), c.column(), 32.9), 7.0);
}

// The float values are read as doubles: 1.5 and 2.5 interpolate to 2.0 at t = 0.5.
TEST(ValueSampling, Float32ColumnsAreWidened) {
  std::vector<double> times{0, 1};
  std::vector<float> values{1.5f, 2.5f};
  ColumnSlice index(ColumnType::Float64, times.data(), 2);
  ColumnSlice column(ColumnType::Float32, values.data(), 2);
  expect_value(sample_interpolated(index, column, 0.5, AngleKind::Linear), 2.0);
  expect_value(sample_last(index, column, 5), 2.5);
}

// The index has four rows but the column has two, so rows 2 and 3 have no value. The damped read
// at t = 3 with a 3 s window covers rows 0–3 but averages only rows 0 and 1, giving 1.5.
TEST(ValueSampling, ColumnShorterThanIndexReadsOnlyItsRows) {
  Channel c{{0, 1, 2, 3}, {1, 2}};
  expect_value(sample_last(c.index(), c.column(), 3), 2.0);
  EXPECT_FALSE(sample_interpolated(c.index(), c.column(), 2.5, AngleKind::Linear));
  expect_value(sample_damped(c.index(), c.column(), 3, 3, AngleKind::Linear), 1.5);
}

// At t = 1.5, Interpolated gives 15, Last gives row 1's 10, and Damped{2} averages rows 0 and 1 to
// 5.
TEST(ValueSampling, ModeDispatch) {
  Channel c{{0, 1, 2}, {0, 10, 20}};
  expect_value(sample_value({ValueSampling::Interpolated{}}, c.index(), c.column(), 1.5, AngleKind::Linear), 15.0);
  expect_value(sample_value({ValueSampling::Last{}}, c.index(), c.column(), 1.5, AngleKind::Linear), 10.0);
  expect_value(sample_value({ValueSampling::Damped{2}}, c.index(), c.column(), 1.5, AngleKind::Linear), 5.0);
}

// Whole minutes are labelled "2 min" and mixed values "1m30s", while fractional seconds stay in
// seconds. 3600 reads "60 min", and NaN is labelled as 0 s. Sanitizing raises 0.05 to 0.1 and cuts
// 5000 to 3600, turns zero, negative, NaN and infinite windows into 3 s, and leaves non-damped
// modes unchanged.
TEST(ValueSamplingMode, LabelsAndSanitizing) {
  auto damped = [](double s) { return ValueSampling{ValueSampling::Damped{s}}; };
  EXPECT_EQ(ValueSampling{ValueSampling::Interpolated{}}.label(), "Interpolated");
  EXPECT_EQ(ValueSampling{ValueSampling::Last{}}.label(), "Last value");
  const std::pair<double, const char*> labels[] = {{3, "Damped, 3 s"},       {2.5, "Damped, 2.5 s"},
                                                   {120, "Damped, 2 min"},   {90, "Damped, 1m30s"},
                                                   {3600, "Damped, 60 min"}, {90.5, "Damped, 90.5 s"},
                                                   {0, "Damped, 0 s"},       {NaN, "Damped, 0 s"}};
  for (auto [s, text] : labels) EXPECT_EQ(damped(s).label(), text) << s;

  const std::pair<double, double> sanitized[] = {{0.05, 0.1}, {5000, 3600}, {-1, 3}, {NaN, 3}, {0, 3},
                                                 {Inf, 3},    {42, 42}};
  for (auto [in, out] : sanitized) EXPECT_EQ(damped(in).sanitized(), damped(out)) << in;
  EXPECT_EQ(ValueSampling{ValueSampling::Last{}}.sanitized(), ValueSampling{ValueSampling::Last{}});
}

// Case does not matter, but the whole name must match: "twd2" and "TWA_Abs" are Linear, and so is
// the empty name.
TEST(AngleKinds, ByChannelName) {
  for (const char* name : {"TWD", "Heading_True", "currentdirection", "COG", "headingmag", "cog_mag"}) {
    EXPECT_EQ(angle_kind_of_channel(name), AngleKind::Direction) << name;
  }
  for (const char* name : {"TWA", "Trim", "RUDDER", "awa", "heel", "TrimTab"}) {
    EXPECT_EQ(angle_kind_of_channel(name), AngleKind::SignedAngle) << name;
  }
  for (const char* name : {"TWS", "BoatSpeed", "twd2", "", "TWA_Abs"}) {
    EXPECT_EQ(angle_kind_of_channel(name), AngleKind::Linear) << name;
  }
}

}  // namespace
}  // namespace present
