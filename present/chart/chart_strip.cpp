/*
 * Maps chart offsets and values to plot coordinates and back, and derives the average markers and
 * label precision of a strip.
 */
#include "present/chart/chart_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "present/metric_format.h"
#include "present/overlay/lift_dark_colour.h"

namespace present {
namespace {

std::uint8_t towards_white(std::uint8_t c) {
  // Moves a channel 40% of the way to white, so 100 becomes 162.
  return static_cast<std::uint8_t>(std::clamp(std::lround(c + (255.0 - c) * 0.4), 0L, 255L));
}

}  // namespace

// The floors on the window length and value spread keep the divisions below finite when either is
// zero.
ChartPlotMap::ChartPlotMap(Rect plot_rect, double before, double after, std::pair<float, float> range)
    : plot(plot_rect),
      before_secs(before),
      window_secs(std::max(before + after, 1e-6)),
      value_min(range.first),
      value_range(std::max(range.second - range.first, 1e-6f)) {}

float ChartPlotMap::x_of(double dt) const {
  // With before 10, after 20, plot x 0 and width 300, dt = -10 maps to 0 and the playhead (dt = 0)
  // maps to 100.
  return static_cast<float>(plot.x + (dt + before_secs) / window_secs * plot.width);
}

float ChartPlotMap::y_of(double value) const {
  // Screen y grows downward, so value_min sits at the plot's bottom edge.
  return static_cast<float>(plot.y + plot.height - (value - value_min) / value_range * plot.height);
}

double ChartPlotMap::seek_time(double playhead, float x) const {
  // Clicks outside the plot clamp to the window edges. In the example above, x = 150 gives f = 0.5
  // and a time of playhead + 5.
  const double f = std::clamp(static_cast<double>((x - plot.x) / plot.width), 0.0, 1.0);
  return playhead - before_secs + f * window_secs;
}

std::vector<ChartAverage> collect_chart_averages(const std::vector<ChartLine>& lines) {
  std::vector<ChartAverage> averages;
  for (const ChartLine& line : lines) {
    if (!line.mean) continue;
    // Means are compared exactly. A repeated mean adds no marker and turns the existing one to the
    // shared colour.
    const auto same = std::find_if(averages.begin(), averages.end(),
                                   [&](const ChartAverage& a) { return a.value == *line.mean; });
    if (same != averages.end()) {
      same->colour = kSharedAverageColour;
      continue;
    }
    // Dark colours are lifted first and then lightened, so markers stay visible.
    const Rgb lifted = lift_dark_colour(line.colour);
    averages.push_back(
        {*line.mean, pack_rgb(towards_white(red_of(lifted)), towards_white(green_of(lifted)), towards_white(blue_of(lifted)))});
  }
  return averages;
}

std::vector<std::pair<std::string, Rgb>> format_axis_tick_labels(const std::vector<ChartAverage>& averages,
                                                                 int decimals) {
  std::vector<std::pair<std::string, Rgb>> labels;
  labels.reserve(averages.size());
  for (const ChartAverage& a : averages) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(a.value));
    labels.emplace_back(text, a.colour);
  }
  return labels;
}

int chart_label_decimals(const ChartSeries& series, const std::vector<ChartAverage>& averages) {
  // The format name's precision is used only when there are averages to label.
  const int start = averages.empty() ? series.decimals : label_decimals_for(series.format_name, series.decimals);
  std::vector<float> values = {series.range.first, series.range.second};
  for (const ChartAverage& a : averages) values.push_back(a.value);
  // The result is the larger of the starting precision and what the step between the range ends
  // and the averages needs.
  return std::max(start, nice_axis_step(values));
}

}  // namespace present
