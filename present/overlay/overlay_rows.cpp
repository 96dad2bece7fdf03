/*
 * Builds one overlay row per requested boat key, in key order: finds the boat, takes its lookup
 * cache, name and colour, and formats each metric's value at time t. The value comes from
 * value_at_time with a per-channel position hint for Last sampling, else from sample_value over
 * damping sums. Formatting turns on boat lengths exactly when the boat's length is known;
 * format_metric_for_boat uses the same rule for chart series.
 */
#include "present/overlay/overlay_rows.h"

#include <cstdint>
#include <string_view>
#include <variant>

#include "present/chart/metric_source.h"
#include "present/metric_format.h"

namespace present {
namespace {

// Distances are shown in boat lengths when the boat's length is known.
std::string format_with_length(std::string_view format_name, std::uint8_t decimals, std::optional<double> value,
                               std::optional<double> boat_length) {
  // With no known length the mode is off; a known length that is not positive is still refused by
  // format_metric_value.
  return format_metric_value(format_name, decimals, value, boat_length.has_value(), boat_length.value_or(0.0));
}

// The metric's value for one boat at t; none when the boat lacks the channel or its column.
std::optional<double> cell_value(const AnalysisModel& model, const AnalysisBoat& boat, BoatLookupCache* cache,
                                 const Metric& metric, double t, const ValueSampling& sampling) {
  std::optional<MetricColumn> source = metric_column(boat, metric);
  if (!source || !source->column) return std::nullopt;
  if (std::holds_alternative<ValueSampling::Last>(sampling.mode)) {
    // Without a cache the hint starts from 0 on every call.
    std::size_t scratch = 0;
    // The hint is taken by reference, so value_at_time can keep its position in the cache between
    // calls.
    std::size_t& hint = cache ? (*cache)[source->channel] : scratch;
    return boat.value_at_time(source->channel, t, hint);
  }
  const std::shared_ptr<const RunningSums> sums = damping_sums(model, boat, *source, sampling);
  return sample_value(sampling, boat.time_index(), source->column->slice(), t, angle_kind_of_channel(source->channel),
                      sums.get());
}

}  // namespace

std::vector<OverlayRow> build_overlay_rows(AnalysisModel& model, const std::vector<std::string>& boat_keys,
                                           const std::vector<Metric>& metrics, double t,
                                           const ValueSampling& sampling, const BoatPalette& palette) {
  std::vector<OverlayRow> rows;
  rows.reserve(boat_keys.size());
  for (std::size_t i = 0; i < boat_keys.size(); ++i) {
    const std::string& key = boat_keys[i];
    const FoundBoat found = find_boat_by_key(model, key);
    // A cache is used only for a found boat whose position indexes boat_caches; otherwise lookups
    // run without one.
    BoatLookupCache* cache = found.boat && found.position < model.boat_caches.size()
                                 ? &model.boat_caches[found.position]
                                 : nullptr;
    // An unknown key keeps its own text as the name and still gets a palette colour from its
    // index.
    OverlayRow row{key, found.boat ? found.boat->name : base::SharedText(key), {}, request_colour(found.boat, i, palette)};
    row.cells.reserve(metrics.size());
    for (const Metric& metric : metrics) {
      std::optional<double> value;
      // With no boat the value stays empty, so every cell of that row reads "—".
      if (found.boat) value = cell_value(model, *found.boat, cache, metric, t, sampling);
      row.cells.emplace_back(metric.label, format_with_length(metric_format_name(metric), metric.decimals, value,
                                                              found.boat ? found.boat->boat_length : std::nullopt));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string format_metric_for_boat(const ChartSeries& series, std::optional<double> value,
                                   std::optional<double> boat_length) {
  return format_with_length(series.format_name, series.decimals, value, boat_length);
}

}  // namespace present
