/*
 * Checks the chart strip's geometry and labels. ChartPlotMap maps window times and values into a
 * plot rectangle and maps clicks back to times. collect_chart_averages merges the boats' mean
 * lines, and the label helpers format tick values with a fixed number of digits.
 */
#include "present/chart/chart_strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "present/overlay/lift_dark_colour.h"

namespace present {
namespace {

// Builds a line with only its mean and colour set, the two fields collect_chart_averages reads.
ChartLine line_with_mean(std::optional<float> mean, Rgb colour) {
  ChartLine line;
  line.mean = mean;
  line.colour = colour;
  return line;
}

// The window runs 30 s before and 10 s after the playhead, 40 s across 200 points, so the playhead
// sits 30/40 of the way in, at x 250. Values 0 to 8 run from the bottom at 130 up to the top at
// 50.
TEST(ChartPlotMap, PlacesPointsAndSeeksAcrossTheWindow) {
  const ChartPlotMap map(Rect{100, 50, 200, 80}, 30, 10, {0.0f, 8.0f});
  EXPECT_FLOAT_EQ(map.marker_x(), 100 + 30.0f / 40 * 200);
  EXPECT_FLOAT_EQ(map.x_of(-30), 100);
  EXPECT_FLOAT_EQ(map.x_of(10), 300);
  EXPECT_FLOAT_EQ(map.y_of(0), 130);
  EXPECT_FLOAT_EQ(map.y_of(8), 50);
  // Clicks at the plot's ends and beyond.
  EXPECT_DOUBLE_EQ(map.seek_time(1000, 100), 970);
  EXPECT_DOUBLE_EQ(map.seek_time(1000, 300), 1010);
  // Clicks left of 100 or right of 300 clamp to the window's ends, 970 and 1010.
  EXPECT_DOUBLE_EQ(map.seek_time(1000, 20), 970);
  EXPECT_DOUBLE_EQ(map.seek_time(1000, 900), 1010);
}

TEST(ChartPlotMap, EmptyWindowsAndFlatRangesStayFinite) {
  const ChartPlotMap map(Rect{0, 0, 100, 100}, 0, 0, {5.0f, 5.0f});
  EXPECT_TRUE(std::isfinite(map.x_of(0)));
  EXPECT_TRUE(std::isfinite(map.y_of(5)));
}

// Red and blue share the mean 4.5, so one entry in the shared colour replaces both, and the line
// without a mean adds no entry.
TEST(CollectChartAverages, EqualAveragesMergeIntoOneGreyEntry) {
  const Rgb red = pack_rgb(200, 0, 0);
  const Rgb blue = pack_rgb(0, 0, 200);
  const auto averages = collect_chart_averages(
      {line_with_mean(4.5f, red), line_with_mean(std::nullopt, blue), line_with_mean(4.5f, blue), line_with_mean(2.0f, blue)});
  ASSERT_EQ(averages.size(), 2u);
  EXPECT_EQ(averages[0], (ChartAverage{4.5f, kSharedAverageColour}));
  const Rgb lifted = lift_dark_colour(blue);
  // The lone entry's colour is its lifted colour moved 40% toward white in each channel; for
  // example, 100 becomes 100 + 155 × 0.4 = 162.
  auto whiter = [](int c) { return static_cast<std::uint8_t>(std::lround(c + (255.0 - c) * 0.4)); };
  EXPECT_EQ(averages[1].value, 2.0f);
  EXPECT_EQ(averages[1].colour,
            pack_rgb(whiter(red_of(lifted)), whiter(green_of(lifted)), whiter(blue_of(lifted))));
}

TEST(FormatAxisTickLabels, WritesExactlyTheDigitsAsked) {
  const auto labels = format_axis_tick_labels({{1.25f, 7}, {-3.0f, 9}}, 2);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0], (std::pair<std::string, Rgb>{"1.25", 7}));
  EXPECT_EQ(labels[1], (std::pair<std::string, Rgb>{"-3.00", 9}));
  EXPECT_EQ(format_axis_tick_labels({{2.0f, 1}}, 0)[0].first, "2");
}

TEST(ChartLabelDecimals, AnEmptyStripReadsOneDecimal) {
  ChartSeries series;
  series.decimals = 1;
  series.format_name = "SOG";
  EXPECT_EQ(chart_label_decimals(series, {}), 1);
}

}  // namespace
}  // namespace present
