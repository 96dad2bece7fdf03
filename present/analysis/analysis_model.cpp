/*
 * Answers the model's questions about boats, races and windows of rows, and builds the model
 * itself. build_analysis converts the races first, builds the boats against them, merges every
 * boat's `calculable` into one sorted distinct list and picks the primary boat; it moves the
 * document and races into the model and runs the first refresh last, on the complete model.
 * Lookups go by exact boat key through find_boat, then by column name, stored before calculated.
 * Row lookups binary-search the ascending time index through first_row_after. Export copies get a
 * new boat list and lookup caches but share the races and running sums.
 */
#include "present/analysis/analysis_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "ferrow-calc/race_events.h"
#include "ferrow-calc/zone.h"
#include "present/analysis/analysis_boats.h"
#include "present/analysis/calc_bridge.h"
#include "present/analysis/edit_grants.h"

namespace present {
namespace {

// The first row whose time is after t (or not before t with `inclusive`): times ascend.
std::size_t first_row_after(const datasource::ColumnSlice& index, double t, bool inclusive) {
  // Binary search over [low, high); an empty index returns 0. With times [1, 2, 2, 3] and t = 2 it
  // returns 1 when inclusive (the first 2) and 3 otherwise (the 3).
  std::size_t low = 0, high = index.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    // Exclusive mode also skips rows equal to t, so the result is the count of rows at or before
    // t.
    if (inclusive ? index[mid] < t : index[mid] <= t) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

}  // namespace

const datasource::Column* AnalysisBoat::column(const std::string& name) const {
  // Stored columns are looked up first, so a calculated column of the same name never hides a
  // stored one.
  if (auto it = columns.columns.find(name); it != columns.columns.end()) return &it->second;
  if (auto it = derived.find(name); it != derived.end()) return &it->second;
  return nullptr;
}

std::optional<double> AnalysisBoat::value_at_time(const std::string& name, double t, std::size_t& hint) const {
  const datasource::Column* found = column(name);
  if (!found) return std::nullopt;
  // The caller's hint is clamped to the last row, so a hint left from a longer boat still starts
  // inside this column: hint 50 with 10 rows starts at row 9; no rows starts at 0.
  datasource::ColumnCursor cursor{found->slice(), time_index(), rows() == 0 ? 0 : std::min(hint, rows() - 1)};
  const auto value = cursor.value_at(t);
  // The cursor's final row goes back to the caller, so the next lookup at a nearby later time
  // starts close to it.
  hint = cursor.hint;
  return value;
}

const AnalysisBoat* AnalysisModel::find_boat(const std::string& key) const {
  // Linear scan in boat order; with duplicate keys only the first boat is ever found.
  for (const AnalysisBoat& boat : *boats) {
    if (boat.key == key) return &boat;
  }
  return nullptr;
}

namespace {
// Counts how often document_mut granted access; relaxed, because only the count is read, never
// used to order memory.
std::atomic<std::uint64_t> edit_grants{0};
}  // namespace

std::uint64_t document_edit_grants() { return edit_grants.load(std::memory_order_relaxed); }

datasource::LoadedDocument* AnalysisModel::document_mut() {
  // Nothing in the system observes the document through weak references, so the strong count
  // alone tells whether this model is its only holder. The fence pairs with the release of the
  // last other holder, so that its reads happen before our writes.
  if (!document || document.use_count() != 1) return nullptr;
  std::atomic_thread_fence(std::memory_order_acquire);
  // Only granted calls are counted; a refused call returns before this line.
  edit_grants.fetch_add(1, std::memory_order_relaxed);
  return document.get();
}

std::shared_ptr<const AnalysisRaces> build_analysis_races(const datasource::Document& document) {
  auto races = std::make_shared<AnalysisRaces>();
  for (std::size_t i = 0; i < document.races.size(); ++i) {
    // race_event_from_race appends i to race_indices only when it returns an event, so events[k]
    // and race_indices[k] stay paired: with race 0 unreadable and race 1 readable, events holds
    // one entry and race_indices is {1}.
    if (auto event = race_event_from_race(document.races[i], i, races->race_indices)) {
      races->events.push_back(std::move(*event));
    }
  }
  if (document.event_timezone) {
    // An unknown zone name leaves NO_ZONE, the same as a document without a time zone.
    races->time_zone = ferrow::zone_id_for_name(*document.event_timezone).value_or(ferrow::NO_ZONE);
  }
  return races;
}

AnalysisModel build_analysis(std::shared_ptr<datasource::LoadedDocument> document) {
  const datasource::Document& doc = document->document;
  auto races = build_analysis_races(doc);

  // Shared by every build; the pre-increment makes the first serial 1, so no built model carries
  // the default 0.
  static std::atomic<std::uint64_t> last_serial{0};
  AnalysisModel model;
  model.serial = ++last_serial;
  *model.boats = build_analysis_boats(*document, *races);
  // One lookup cache per boat, matched by position in the boat list.
  model.boat_caches.resize(model.boats->size());

  for (const AnalysisBoat& boat : *model.boats) {
    model.channel_names.insert(model.channel_names.end(), boat.calculable.begin(), boat.calculable.end());
  }
  // Sorting first puts duplicates side by side, so unique removes a channel offered by several
  // boats.
  std::stable_sort(model.channel_names.begin(), model.channel_names.end());
  model.channel_names.erase(std::unique(model.channel_names.begin(), model.channel_names.end()),
                            model.channel_names.end());

  if (!model.boats->empty()) {
    // A main boat key that names no boat falls back to the first boat.
    const AnalysisBoat* main = doc.main_boat_key ? model.find_boat(*doc.main_boat_key) : nullptr;
    model.primary_boats.push_back(main ? main->key : model.boats->front().key);
  }

  // `doc` still refers into the same document, now held by the model; every use of `document`
  // comes before this move.
  model.document = std::move(document);
  model.races = std::move(races);

  DerivedRequest request;
  // Every boat's calc_set is requested, so the first refresh loads all inputs of the calculated
  // channels and computes them.
  for (const AnalysisBoat& boat : *model.boats) request[boat.key].insert(boat.calc_set.begin(), boat.calc_set.end());
  refresh_derived_channels(model, request);
  return model;
}

std::optional<std::size_t> race_number_at(const AnalysisModel& model, double t) {
  if (!model.races) return std::nullopt;
  const auto& events = model.races->events;
  // The library works in milliseconds, so seconds are scaled here, and only the race kinds in
  // RACE_KINDS are considered.
  const ferrow::RaceEvent* event = ferrow::find_race_event_at(t * 1000.0, events, ferrow::RACE_KINDS);
  if (!event) return std::nullopt;
  const auto position = static_cast<std::size_t>(event - events.data());
  // The event's position in the events vector indexes race_indices, which maps it back to the
  // document race; this guard keeps a position outside that table from being read.
  if (position >= model.races->race_indices.size()) return std::nullopt;
  return model.races->race_indices[position];
}

AnalysisModel clone_analysis_for_export(const AnalysisModel& model, const std::vector<std::string>& boat_keys,
                                        const std::vector<Metric>& metrics) {
  AnalysisModel copy;
  *copy.boats = copy_analysis_boats_for_export(*model.boats, boat_keys, metrics);
  copy.boat_caches.resize(copy.boats->size());
  copy.primary_boats = model.primary_boats;
  copy.channel_names = model.channel_names;
  copy.races = model.races;
  // The shared pointer makes the export copy and the model use one running-sums cache.
  copy.running_sums = model.running_sums;
  copy.generation = model.generation;
  copy.serial = model.serial;
  return copy;
}

bool any_boat_has_metric(const AnalysisModel& model, const Metric& metric) {
  return std::any_of(model.boats->begin(), model.boats->end(), [&](const AnalysisBoat& boat) {
    // Resolves against `calculable`, so a metric counts even when its column is not in memory yet.
    return resolve_metric_channel(metric, boat.calculable).has_value();
  });
}

std::optional<std::vector<std::string>> channel_names_of_boat(const AnalysisModel& model, const std::string& key) {
  const AnalysisBoat* boat = model.find_boat(key);
  if (!boat) return std::nullopt;
  // Returns a copy of the boat's offered names, including channels not yet loaded.
  return boat->calculable;
}

std::optional<double> sample_boat_channel_at(const AnalysisModel& model, const std::string& key,
                                             const std::string& channel, double t) {
  const AnalysisBoat* boat = model.find_boat(key);
  if (!boat) return std::nullopt;
  const datasource::Column* column = boat->column(channel);
  if (!column) return std::nullopt;
  const datasource::ColumnSlice index = boat->time_index();
  const datasource::ColumnSlice values = column->slice();
  // after is the count of rows at or before t, so row after - 1 holds. With times [0, 1, 2]: t =
  // 1.5 and t = 1 both give row 1; t = -1 gives none.
  const std::size_t after = first_row_after(index, t, false);
  if (after == 0) return std::nullopt;  // before the first row (or no rows)
  const std::size_t row = after - 1;
  // Guards against a column shorter than the time index.
  if (row >= values.size()) return std::nullopt;
  const double v = values[row];
  if (std::isnan(v)) return std::nullopt;
  return v;
}

namespace {

struct FoundMetricColumn {
  const AnalysisBoat* boat = nullptr;
  const datasource::Column* column = nullptr;
};

// None when the boat is unknown, when no offered name matches the metric, or when the matching
// channel is not in memory.
std::optional<FoundMetricColumn> find_metric_column(const AnalysisModel& model, const std::string& key,
                                                   const Metric& metric) {
  const AnalysisBoat* boat = model.find_boat(key);
  if (!boat) return std::nullopt;
  const auto name = resolve_metric_channel(metric, boat->calculable);
  if (!name) return std::nullopt;
  const datasource::Column* column = boat->column(*name);
  if (!column) return std::nullopt;
  return FoundMetricColumn{boat, column};
}

BoatMetricWindow metric_window_rows(const datasource::ColumnSlice& index, const datasource::Column& column,
                                    double t0, double t1) {
  // first is the first row at or after t0, end the first row after t1. Times [0, 1, 2, 3] with t0
  // = 1 and t1 = 2 give rows 1 and 2; with t0 = 3 and t1 = 1 the max makes first = end = 3, an
  // empty window.
  const std::size_t first = first_row_after(index, t0, true);
  const std::size_t end = std::max(first, first_row_after(index, t1, false));
  return BoatMetricWindow{index.range(first, end), column.slice().range(first, end)};
}

}  // namespace

std::optional<BoatMetricWindow> boat_metric_window(const AnalysisModel& model, const std::string& key,
                                                   const Metric& metric, double t0, double t1) {
  const auto found = find_metric_column(model, key, metric);
  if (!found) return std::nullopt;
  return metric_window_rows(found->boat->time_index(), *found->column, t0, t1);
}

std::optional<HeldMetricWindow> hold_boat_metric_window(const AnalysisModel& model, const std::string& key,
                                                        const Metric& metric, double t0, double t1) {
  const auto found = find_metric_column(model, key, metric);
  if (!found) return std::nullopt;
  // The result takes the boat's columns and the metric column as its own members; the stored
  // channels are then dropped, and the rows are sliced from these members, not from the boat.
  HeldMetricWindow held{found->boat->columns, *found->column, {}};
  held.index.columns.clear();
  held.rows = metric_window_rows(held.index.index(), held.column, t0, t1);
  return held;
}

std::vector<double> collect_channel_values(const AnalysisModel& model, const std::string& key, const Metric& metric,
                                           double t0, double t1) {
  const auto window = boat_metric_window(model, key, metric, t0, t1);
  if (!window) return {};
  // An unknown boat or metric gives an empty list; NaN and infinite values are dropped.
  return finite_channel_values(window->values);
}

void request_metric_channels(DerivedRequest& request, const std::string& key, const std::vector<Metric>& metrics) {
  std::set<std::string>& names = request_set_for_boat(request, key);
  // Adds the metric's raw channel names, not resolved against the boat.
  for (const Metric& metric : metrics) names.insert(metric.channels.begin(), metric.channels.end());
}

std::set<std::string>& request_set_for_boat(DerivedRequest& request, const std::string& key) {
  // operator[] inserts an empty set for a new key, so the boat appears in the request even when no
  // names follow.
  return request[key];
}

}  // namespace present
