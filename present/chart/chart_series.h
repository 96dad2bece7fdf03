#pragma once
// What a chart pane draws for one moment: one strip per metric with one line per boat, over a
// time window around the playhead.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "present/analysis/analysis_model.h"
#include "present/boat_colours.h"
#include "present/metric.h"
#include "present/sampling/value_sampling.h"

namespace present {

// (seconds from the playhead, value)
using ChartPoint = std::pair<float, float>;

struct ChartLine {
  std::optional<double> value;   // at the playhead, by the sampling mode
  std::optional<double> length;  // the boat's length, for values shown in boat lengths
  std::string key;
  std::vector<ChartPoint> points;      // damped values in damped mode, else the raw samples
  std::vector<ChartPoint> raw_points;  // the raw samples in damped mode, else empty
  std::optional<float> mean;           // of `points`
  Rgb colour = 0;

  bool operator==(const ChartLine&) const = default;
};

struct ChartSeries {
  std::string label;
  std::string unit;
  std::vector<ChartLine> lines;  // one per requested key, in order
  std::string format_name;       // the metric's first channel, or its label without channels
  std::pair<float, float> range{0.0f, 1.0f};
  std::uint8_t decimals = 1;

  bool operator==(const ChartSeries&) const = default;
};

// One series per metric over [t - before, t + after] (a negative or NaN side counts as 0).
// Reads only what the model holds in memory; damped values build running sums in the model's
// `running_sums`.
std::vector<ChartSeries> build_chart_series(const AnalysisModel& model, const std::vector<std::string>& boat_keys,
                                            const std::vector<Metric>& metrics, double t, double before, double after,
                                            const ValueSampling& sampling, const BoatPalette& palette);

}  // namespace present
