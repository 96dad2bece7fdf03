/*
 * Checks build_chart_series, which gives one series per metric and, inside each series, one line
 * per requested boat key in request order. Each line holds the window's points with x measured
 * from the playhead, their mean, the sampled value at the playhead, and the boat's length and
 * colour. Each series also carries a value range over all its lines. The sampling mode decides the
 * playhead value and, when damped, adds smoothed points over the raw ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "present/chart/chart_series.h"
#include "present/tests/model_support.h"

namespace present {
namespace {

using testing_support::model_of;
using testing_support::TestBoat;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
const ValueSampling kInterpolated{ValueSampling::Interpolated{}};

// Builds a boat with only a SOG column and a length of 12.
TestBoat boat(std::string key, std::vector<double> times, std::vector<double> sog) {
  return {key, std::nullopt, std::nullopt, 12.0, std::move(times), {{"SOG", std::move(sog)}}, {}, {}};
}

const std::vector<Metric> kSog{Metric::for_channel("SOG")};

// TWS exists on no boat, so every line is empty and the range falls back to 0 to 1. The ghost key
// takes palette slot 1 by its position, and A takes the first built-in colour because its slot is
// empty.
TEST(ChartSeries, MetricNoBoatHasGivesEmptyLinesAndTheUnitRange) {
  AnalysisModel model = model_of({boat("A", {0, 1}, {5, 6})});
  BoatPalette palette;
  palette.slots[1] = "#0a0b0c";
  const std::vector<ChartSeries> series =
      build_chart_series(model, {"A", "ghost"}, {Metric::for_channel("TWS")}, 1, 10, 10, kInterpolated, palette);
  ASSERT_EQ(series.size(), 1u);
  const ChartSeries& s = series[0];
  EXPECT_EQ(s.label, "TWS");
  EXPECT_EQ(s.unit, "kn");
  EXPECT_EQ(s.format_name, "TWS");
  EXPECT_EQ(s.range, std::make_pair(0.0f, 1.0f));
  ASSERT_EQ(s.lines.size(), 2u);
  // The boat exists: its length stays; the unknown key has nothing, its colour by its position.
  EXPECT_EQ(s.lines[0], (ChartLine{std::nullopt, 12.0, "A", {}, {}, std::nullopt, DEFAULT_BOAT_COLOURS[0]}));
  EXPECT_EQ(s.lines[1], (ChartLine{std::nullopt, std::nullopt, "ghost", {}, {}, std::nullopt, pack_rgb(10, 11, 12)}));
}

// With the playhead at 100.5 and 1.5 s on each side, the window is 99 to 102, so row 99 sits at x
// -1.5. The mean is (2 + 4 + 5) / 3, and the range spans 2 to 5.
TEST(ChartSeries, PointsRelativeToThePlayheadMeanAndValue) {
  AnalysisModel model = model_of({boat("A", {98, 99, 100, 101, 102, 103}, {1, 2, NaN, 4, 5, 6})});
  const ChartSeries s = build_chart_series(model, {"A"}, kSog, 100.5, 1.5, 1.5, kInterpolated, {})[0];
  const ChartLine& line = s.lines[0];
  // Rows 99 to 102 (both ends inclusive); the NaN row is left out.
  EXPECT_EQ(line.points, (std::vector<ChartPoint>{{-1.5f, 2.0f}, {0.5f, 4.0f}, {1.5f, 5.0f}}));
  // Interpolated mode leaves raw_points empty.
  EXPECT_TRUE(line.raw_points.empty());
  EXPECT_FLOAT_EQ(*line.mean, 11.0f / 3.0f);
  ASSERT_TRUE(line.value);
  EXPECT_DOUBLE_EQ(*line.value, sample_interpolated(model.boat_list()[0].time_index(),
                                                    model.boat_list()[0].column("SOG")->slice(), 100.5,
                                                    AngleKind::Linear)
                                    .value());
  EXPECT_EQ(s.range, std::make_pair(2.0f, 5.0f));
  EXPECT_EQ(line.length, 12.0);
}

// Min and max are both 12, so the range widens by 0.5 each way.
TEST(ChartSeries, FlatChannelGetsHalfAUnitEachSide) {
  AnalysisModel model = model_of({boat("A", {0, 1, 2}, {12, 12, 12})});
  const ChartSeries s = build_chart_series(model, {"A"}, kSog, 1, 5, 5, kInterpolated, {})[0];
  EXPECT_EQ(s.range, std::make_pair(11.5f, 12.5f));
  EXPECT_EQ(s.lines[0].points.size(), 3u);
}

// With the playhead at 2, a side that is negative or NaN counts as zero, so before -5 with after 1
// keeps rows 2 and 3.
TEST(ChartSeries, NegativeOrNaNSidesEndTheWindowAtThePlayhead) {
  AnalysisModel model = model_of({boat("A", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4})});
  struct Case {
    double before, after;
    std::vector<ChartPoint> points;
  };
  for (const Case& c : {
           Case{-5, 1, {{0.0f, 2.0f}, {1.0f, 3.0f}}},
           Case{1, -5, {{-1.0f, 1.0f}, {0.0f, 2.0f}}},
           Case{NaN, NaN, {{0.0f, 2.0f}}},
           Case{-1, -1, {{0.0f, 2.0f}}},
       }) {
    const ChartSeries s = build_chart_series(model, {"A"}, kSog, 2, c.before, c.after, kInterpolated, {})[0];
    EXPECT_EQ(s.lines[0].points, c.points) << c.before << " " << c.after;
  }
  // A NaN playhead has no window and no value.
  const ChartSeries none = build_chart_series(model, {"A"}, kSog, NaN, 1, 1, kInterpolated, {})[0];
  EXPECT_TRUE(none.lines[0].points.empty());
  EXPECT_FALSE(none.lines[0].value);
  EXPECT_EQ(none.range, std::make_pair(0.0f, 1.0f));
}

TEST(ChartSeries, ValueAtThePlayheadWidensTheRange) {
  // No row inside a zero-length window; the interpolated value still counts.
  AnalysisModel model = model_of({boat("A", {0, 2, 4}, {0, 10, 20})});
  const ChartSeries s = build_chart_series(model, {"A"}, kSog, 3, 0, 0, kInterpolated, {})[0];
  EXPECT_TRUE(s.lines[0].points.empty());
  EXPECT_FALSE(s.lines[0].mean);
  EXPECT_EQ(s.lines[0].value, 15.0);
  EXPECT_EQ(s.range, std::make_pair(14.5f, 15.5f));
  const ChartSeries last = build_chart_series(model, {"A"}, kSog, 3, 0, 0, ValueSampling{ValueSampling::Last{}}, {})[0];
  EXPECT_EQ(last.lines[0].value, 10.0);
}

// The points 1, inf and 3 are all kept, yet the range falls back to 0 to 1 instead of spanning 1
// to 3.
TEST(ChartSeries, InfiniteValuesStayAmongThePointsButLeaveNoRange) {
  AnalysisModel model = model_of({boat("A", {0, 1, 2}, {1, Inf, 3})});
  const ChartSeries s = build_chart_series(model, {"A"}, kSog, 1, 1, 1, kInterpolated, {})[0];
  EXPECT_EQ(s.lines[0].points.size(), 3u);
  EXPECT_EQ(s.range, std::make_pair(0.0f, 1.0f));
}

// Playhead 3 with 3 s before covers every row, and the NaN at 2 gives no raw point.
TEST(ChartSeries, DampedModeDrawsDampedPointsOverTheRawOnes) {
  AnalysisModel model = model_of({boat("A", {0, 1, 2, 3}, {0, 10, NaN, 20})});
  const ChartSeries s =
      build_chart_series(model, {"A"}, kSog, 3, 3, 0, ValueSampling{ValueSampling::Damped{1.0}}, {})[0];
  const ChartLine& line = s.lines[0];
  EXPECT_EQ(line.raw_points, (std::vector<ChartPoint>{{-3.0f, 0.0f}, {-2.0f, 10.0f}, {0.0f, 20.0f}}));
  // Means over the second up to each row: (0), (0, 10), (20); the NaN row gives no point.
  EXPECT_EQ(line.points, (std::vector<ChartPoint>{{-3.0f, 0.0f}, {-2.0f, 5.0f}, {0.0f, 20.0f}}));
  // The mean reads the damped points, (0 + 5 + 20) / 3, while the value comes from the raw row at
  // 3.
  EXPECT_FLOAT_EQ(*line.mean, 25.0f / 3.0f);
  EXPECT_EQ(line.value, 20.0);
  EXPECT_EQ(s.range, std::make_pair(0.0f, 20.0f));
}

// Speed is not stored, so the metric reads SOG, yet its format name stays the first name. B, asked
// for first, gets built-in colour 0, while A keeps its own colour. The SOG range spans both boats,
// 5 to 8.
TEST(ChartSeries, OneSeriesPerMetricOneLinePerKey) {
  TestBoat a = boat("A", {0, 1}, {5, 6});
  a.derived = {{"VMC", {1, 2}}};
  a.color = "#112233";
  AnalysisModel model = model_of({a, boat("B", {0, 1}, {7, 8})});
  const Metric two_names{{"Speed", "SOG"}, "Fast", 2, "kn"};
  const std::vector<ChartSeries> series =
      build_chart_series(model, {"B", "A"}, {two_names, Metric::for_channel("VMC")}, 1, 1, 0, kInterpolated, {});
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0].label, "Fast");
  EXPECT_EQ(series[0].format_name, "Speed");
  EXPECT_EQ(series[0].decimals, 2);
  EXPECT_EQ(series[0].range, std::make_pair(5.0f, 8.0f));
  EXPECT_EQ(series[0].lines[0].key, "B");
  EXPECT_EQ(series[0].lines[0].colour, DEFAULT_BOAT_COLOURS[0]);
  EXPECT_EQ(series[0].lines[1].colour, pack_rgb(0x11, 0x22, 0x33));
  EXPECT_TRUE(series[1].lines[0].points.empty());                     // B has no VMC
  EXPECT_EQ(series[1].lines[1].points.size(), 2u);                    // A's calculated column
  EXPECT_EQ(series[1].range, std::make_pair(1.0f, 2.0f));
}

}  // namespace
}  // namespace present
