#pragma once
// The parts of a chart strip that need no window: where a point lands in the plot, which
// averages get a label, the texts of those labels and the time a click in the plot seeks to.

#include <string>
#include <utility>
#include <vector>

#include "present/boat_colours.h"
#include "present/chart/chart_series.h"
#include "present/layout/geometry.h"

namespace present {

// Maps (seconds from the playhead, value) into a plot rectangle.
struct ChartPlotMap {
  Rect plot;
  double before_secs = 0.0;
  double window_secs = 1e-6;  // before + after, at least 1e-6
  float value_min = 0.0f;
  float value_range = 1e-6f;  // at least 1e-6

  ChartPlotMap(Rect plot, double before, double after, std::pair<float, float> range);
  float x_of(double dt) const;
  float y_of(double value) const;
  // The playhead's x.
  float marker_x() const { return x_of(0.0); }
  // The time a press at `x` seeks to: the fraction across the plot, clamped to [0, 1], of the
  // window around `playhead`.
  double seek_time(double playhead, float x) const;
};

struct ChartAverage {
  float value = 0.0f;
  Rgb colour = 0;

  bool operator==(const ChartAverage&) const = default;
};

// Grey for averages that several boats share.
inline constexpr Rgb kSharedAverageColour = pack_rgb(90, 90, 90);

// One entry per line with an average, in line order, its lifted colour moved 40 % towards
// white; a value already listed turns that entry grey instead of adding another.
std::vector<ChartAverage> collect_chart_averages(const std::vector<ChartLine>& lines);

// The values written with exactly `decimals` digits after the point, each with its colour.
std::vector<std::pair<std::string, Rgb>> format_axis_tick_labels(const std::vector<ChartAverage>& averages,
                                                                 int decimals);

// Digits after the point of a strip's value labels.
int chart_label_decimals(const ChartSeries& series, const std::vector<ChartAverage>& averages);

}  // namespace present
