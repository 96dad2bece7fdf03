/*
 * Resolves what overlay rows and chart strips show of one boat. find_boat_by_key yields a pointer
 * into the model's boat list plus its position, and request_colour accepts that pointer even when
 * it is null. metric_column maps a metric to one of the boat's channels. damping_sums turns that
 * channel's column into cached running sums, but only when sampling is damped.
 */
#include "present/chart/metric_source.h"

namespace present {

FoundBoat find_boat_by_key(const AnalysisModel& model, std::string_view key) {
  const std::vector<AnalysisBoat>& boats = model.boat_list();
  for (std::size_t k = 0; k < boats.size(); ++k) {
    // The scan stops at the first equal key, so a later boat that repeats a key is never returned;
    // an empty result means no boat matched.
    if (boats[k].key == key) return {&boats[k], k};
  }
  return {};
}

Rgb request_colour(const AnalysisBoat* boat, std::size_t slot, const BoatPalette& palette) {
  // The static empty optional gives the null-boat case something to pass by reference, so the
  // colour then comes from the slot alone.
  static const std::optional<std::string> kNoColour;
  return boat_display_colour(boat ? boat->color : kNoColour, slot, palette);
}

const std::string& metric_format_name(const Metric& metric) {
  return metric.channels.empty() ? metric.label : metric.channels.front();
}

std::optional<MetricColumn> metric_column(const AnalysisBoat& boat, const Metric& metric) {
  std::optional<std::string> channel = resolve_metric_channel(metric, boat.calculable);
  if (!channel) return std::nullopt;
  // The column may be null when the channel's data is not in memory; the channel name is still
  // returned.
  const datasource::Column* column = boat.column(*channel);
  return MetricColumn{std::move(*channel), column};
}

std::shared_ptr<const RunningSums> damping_sums(const AnalysisModel& model, const AnalysisBoat& boat,
                                                const MetricColumn& source, const ValueSampling& sampling) {
  // Returning early here means callers in other sampling modes, or without a column, never touch
  // the model's sums cache.
  if (!std::holds_alternative<ValueSampling::Damped>(sampling.mode) || !source.column) return nullptr;
  return model.running_sums->sums_for(boat.index, source.channel, *source.column,
                                      angle_kind_of_channel(source.channel));
}

}  // namespace present
