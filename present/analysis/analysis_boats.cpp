/*
 * Builds the per-boat channel records used for analysis, and copies of them trimmed for export.
 * build_analysis_boats works out, for each boat in the document, its stored channels, the channels
 * that can be calculated from them, which time channels are offered, and the stored channels
 * needed to derive the rest. copy_analysis_boats_for_export keeps each boat's description but
 * carries only the columns, derived values and requests behind the chosen metrics. The remaining
 * functions are helpers for resolving channel names, filtering name lists and filtering column
 * values.
 */
#include "present/analysis/analysis_boats.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "datasource/loading/channel_queries.h"
#include "ferrow-calc/calculator.h"
#include "present/analysis/calc_bridge.h"
#include "base/ascii_text.h"

namespace present {
namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Reserves room for every value, so filtering needs at most one allocation; keep is called once
// per value, in order, and the kept values stay in their original order.
template <class Keep>
std::vector<double> kept_values(const datasource::ColumnSlice& values, Keep keep) {
  std::vector<double> out;
  out.reserve(values.size());
  for (const double v : values) {
    if (keep(v)) out.push_back(v);
  }
  return out;
}

}  // namespace

std::vector<AnalysisBoat> build_analysis_boats(const datasource::LoadedDocument& document,
                                               const AnalysisRaces& races) {
  const auto& boats = document.document.boats;
  // Goes into each BoatContext, so a document with only one boat computes its channels without the
  // several-boat case.
  const bool several_boats = boats.size() > 1;
  std::vector<AnalysisBoat> out;
  out.reserve(boats.size());
  const datasource::BoatIndex index(document.document);
  for (std::size_t n = 0; n < boats.size(); ++n) {
    const datasource::Boat& boat = boats[n];
    AnalysisBoat record;
    record.channels = datasource::boat_stored_channel_names(document, index, boat.key);
    const BoatContext context(boat.key, races, several_boats);
    const std::vector<std::string> available = ferrow::available_channel_names(record.channels, context);
    record.calculable = calculable_channels(record.channels, context);
    record.time_channels = build_time_channels(record.channels, available);
    // Only the calculable channels that are not stored need deriving. For example, calculable {A,
    // B, C} with stored {A, B} leaves {C}, and calc_set then becomes the stored channels that C
    // needs.
    const std::vector<std::string> derivable = names_not_in(record.calculable, record.channels);
    record.calc_set = required_stored_channels(record.channels, {derivable.begin(), derivable.end()}, context);
    // NaN, infinite, zero and negative lengths leave the record's default length untouched.
    if (std::isfinite(boat.boat_length) && boat.boat_length > 0) record.boat_length = boat.boat_length;
    record.key = boat.key;
    record.name = boat.name.value_or("?");
    record.color = boat.color;
    // The boat's position in the document's boat list, which export copies keep.
    record.index = n;
    out.push_back(std::move(record));
  }
  return out;
}

std::vector<AnalysisBoat> copy_analysis_boats_for_export(const std::vector<AnalysisBoat>& boats,
                                                         const std::vector<std::string>& boat_keys,
                                                         const std::vector<Metric>& metrics) {
  std::vector<AnalysisBoat> out;
  out.reserve(boats.size());
  for (const AnalysisBoat& boat : boats) {
    std::set<std::string> wanted;
    // A boat not in boat_keys gets an empty wanted set. Its copy keeps its name, colour and
    // channel lists, but no columns, derived values or requests.
    if (contains(boat_keys, boat.key)) {
      for (std::string& name : resolved_metric_channels(metrics, boat)) wanted.insert(std::move(name));
    }
    AnalysisBoat copy;
    copy.boat_length = boat.boat_length;
    copy.key = boat.key;
    copy.name = boat.name;
    copy.calculable = boat.calculable;
    copy.channels = boat.channels;
    copy.color = boat.color;
    copy.index = boat.index;
    copy.time_channels = boat.time_channels;
    copy.calc_set = boat.calc_set;
    for (std::string& name : keys_in_set(boat.requested, wanted)) copy.requested.insert(std::move(name));
    // The time index is shared (a store mapping, or values nobody changes); only the wanted
    // columns come along.
    copy.columns = boat.columns;
    // Drops every column whose name is not wanted; derived values and requests are filtered the
    // same way below.
    std::erase_if(copy.columns.columns, [&](const auto& entry) { return !wanted.contains(entry.first); });
    for (const auto& [name, column] : boat.derived) {
      if (wanted.contains(name)) copy.derived.emplace(name, column);
    }
    out.push_back(std::move(copy));
  }
  return out;
}

TimeChannels build_time_channels(const std::vector<std::string>& stored, const std::vector<std::string>& available) {
  // A time channel counts as offered if it is either stored or available through calculation.
  auto offered = [&](const std::string& name) { return contains(stored, name) || contains(available, name); };
  return {offered("TimeUTC"), offered("TimeLocal")};
}

std::vector<std::string> resolve_channel_names(const std::vector<std::string>& requested,
                                               const std::vector<std::string>& channels) {
  std::vector<std::string> out;
  out.reserve(requested.size());
  for (const std::string& wanted : requested) {
    // An exact match wins. Otherwise the first case-insensitive match in channel order is used,
    // and a name with no match is returned as given. For example, "speed" against {"SPEED",
    // "Speed"} gives "SPEED".
    auto it = std::find(channels.begin(), channels.end(), wanted);
    if (it == channels.end()) {
      it = std::find_if(channels.begin(), channels.end(),
                        [&](const std::string& name) { return base::ascii_equal_ignore_case(name, wanted); });
    }
    out.push_back(it == channels.end() ? wanted : *it);
  }
  return out;
}

std::vector<std::string> resolved_metric_channels(const std::vector<Metric>& metrics, const AnalysisBoat& boat) {
  std::vector<std::string> out;
  for (const Metric& metric : metrics) {
    // Metrics that resolve to no calculable channel are dropped, so the result can be shorter than
    // metrics and may hold repeats.
    if (auto name = resolve_metric_channel(metric, boat.calculable)) out.push_back(std::move(*name));
  }
  return out;
}

std::vector<std::string> names_not_in(const std::vector<std::string>& names, const std::vector<std::string>& others) {
  // Looked up in a set: a boat may have hundreds of thousands of channels.
  const std::unordered_set<std::string_view> excluded(others.begin(), others.end());
  std::vector<std::string> out;
  for (const std::string& name : names) {
    if (!excluded.contains(name)) out.push_back(name);
  }
  return out;
}

// Results come out in the set's sorted order, not in the caller's order.
std::vector<std::string> keys_in_set(const std::set<std::string>& names, const std::set<std::string>& set) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    if (set.contains(name)) out.push_back(name);
  }
  return out;
}

std::vector<double> finite_channel_values(const datasource::ColumnSlice& values) {
  // Drops NaN and both infinities.
  return kept_values(values, [](double v) { return std::isfinite(v); });
}

std::vector<double> non_nan_channel_values(const datasource::ColumnSlice& values) {
  // Drops only NaN; infinite values are kept.
  return kept_values(values, [](double v) { return !std::isnan(v); });
}

std::vector<double> finite_values_f32(const std::vector<float>& values) {
  // The floats are read through a Float32 column slice and returned as doubles, with non-finite
  // values removed.
  return finite_channel_values(datasource::ColumnSlice(datasource::ColumnType::Float32, values.data(), values.size()));
}

}  // namespace present
