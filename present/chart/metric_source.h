#pragma once
// How overlay rows and chart strips find what they show of one boat: the boat by key, its
// colour by its place in the request, and the column a metric reads.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "present/analysis/analysis_model.h"
#include "present/boat_colours.h"
#include "present/metric.h"
#include "present/sampling/value_sampling.h"

namespace present {

// The first boat with exactly this key and its position in the model's boat list.
struct FoundBoat {
  const AnalysisBoat* boat = nullptr;
  std::size_t position = 0;
};
FoundBoat find_boat_by_key(const AnalysisModel& model, std::string_view key);

// The colour of the boat asked for at `slot` of a request: its own valid colour, else the
// palette's or the built-in colour of the slot. `boat` may be null (no boat has the key).
Rgb request_colour(const AnalysisBoat* boat, std::size_t slot, const BoatPalette& palette);

// The name under which a metric's values are formatted: its first channel, else its label.
const std::string& metric_format_name(const Metric& metric);

// The boat's channel that the metric reads, and its column when that is in memory.
struct MetricColumn {
  std::string channel;
  const datasource::Column* column = nullptr;
};
std::optional<MetricColumn> metric_column(const AnalysisBoat& boat, const Metric& metric);

// The running sums a damped value of the column reads, from the model's cache (built on first
// use); null in the other modes or without a column.
std::shared_ptr<const RunningSums> damping_sums(const AnalysisModel& model, const AnalysisBoat& boat,
                                                const MetricColumn& source, const ValueSampling& sampling);

}  // namespace present
