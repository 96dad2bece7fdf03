#pragma once
// The per-document model that panes, the metrics overlay, chart strips, track colouring and
// exports sample boat data from: the boats with the channel names they offer, the channels
// brought into memory so far, the calculated channels, and the document's races as the
// calculation library sees them. Channels are loaded on demand (refresh_derived_channels).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/shared_text.h"
#include "datasource/colstore/column_store.h"
#include "datasource/loading/loaded_document.h"
#include "ferrow-calc/calc_types.h"
#include "present/metric.h"
#include "present/sampling/running_sums.h"

namespace present {

// Which clock channels a boat offers. Metric lists never show them (they are not in
// `calculable`), but clock read-outs can ask for them.
struct TimeChannels {
  bool utc = false;    // "TimeUTC": stored, or derived from the row times
  bool local = false;  // "TimeLocal": stored, or derived from the row times in the event's zone

  bool operator==(const TimeChannels&) const = default;
};

// Calculated columns by name. Kept apart from the stored columns, so that a recalculation
// starts again from the stored data instead of taking earlier results for stored channels.
using DerivedColumns = std::map<std::string, datasource::Column>;

// One boat of the document, in document order.
struct AnalysisBoat {
  std::optional<double> boat_length;  // the boat's boatLength when positive and finite
  std::string key;
  base::SharedText name;              // "?" when the boat has none
  // What the boat offers: its stored channels, then every channel the calculation library can
  // derive for it, without "TimeUTC" and "TimeLocal". Metrics resolve against this list.
  std::vector<std::string> calculable;
  std::vector<std::string> channels;  // the stored channel names, sorted and distinct
  std::optional<std::string> color;
  std::size_t index = 0;  // position in the document's boats
  TimeChannels time_channels;
  // Stored names the calculated channels need; loading one of them triggers a recalculation.
  std::set<std::string> calc_set;
  std::set<std::string> requested;  // stored names already asked of the document
  datasource::BoatColumns columns;  // the time index and the stored channels loaded so far
  DerivedColumns derived;           // calculated channels, one value per row of `columns`

  std::size_t rows() const { return columns.len(); }
  datasource::ColumnSlice time_index() const { return columns.index(); }
  // The column of this exact name: a stored one, else a calculated one; null when neither is
  // in memory.
  const datasource::Column* column(const std::string& name) const;
  // Sample and hold at t through a row hint (see datasource::ColumnCursor).
  std::optional<double> value_at_time(const std::string& name, double t, std::size_t& hint) const;
};

// The document's races as the calculation library sees them; shared and never changed after
// the build.
struct AnalysisRaces {
  std::vector<ferrow::RaceEvent> events;   // one per race with a readable start, in order
  std::vector<std::size_t> race_indices;   // each event's position in the document's races
  ferrow::ZoneId time_zone = ferrow::NO_ZONE;  // the event time zone, when it names a zone
};

// Which channels are wanted of which boat: boat key to channel names, both in byte order.
using DerivedRequest = std::map<std::string, std::set<std::string>>;

// Row hints of Last-value lookups, by channel name.
using BoatLookupCache = std::unordered_map<std::string, std::size_t>;

struct AnalysisModel {
  // The main boat's key when a boat has exactly that key, else the first boat's; empty
  // without boats.
  std::vector<std::string> primary_boats;
  std::vector<BoatLookupCache> boat_caches;  // one per boat, in boat order
  // Running sums of the columns sampled damped, by boat and channel; never null, and shared
  // with export copies (the cache locks itself).
  std::shared_ptr<RunningSumsCache> running_sums = std::make_shared<RunningSumsCache>();
  std::vector<std::string> channel_names;    // every boat's `calculable`, sorted and distinct
  // Never null. Shared with export copies; a change first copies the list when it is shared.
  std::shared_ptr<std::vector<AnalysisBoat>> boats = std::make_shared<std::vector<AnalysisBoat>>();
  std::shared_ptr<datasource::LoadedDocument> document;  // null in export copies
  std::shared_ptr<const AnalysisRaces> races;
  DerivedRequest requested;  // the last request that refresh_derived_channels applied
  std::uint64_t generation = 0;  // counts the refreshes that changed a boat
  // Tells built models apart: every build takes a new one, so caches keyed on it never mistake
  // a later document's model for an earlier one (an address can be reused). Copies keep it.
  std::uint64_t serial = 0;

  const std::vector<AnalysisBoat>& boat_list() const { return *boats; }
  // The first boat with exactly this key.
  const AnalysisBoat* find_boat(const std::string& key) const;
  // Exclusive access to the document: only while this model is its only holder. Every
  // document edit goes through it; null refuses the edit.
  datasource::LoadedDocument* document_mut();
};

// The race table of a document: its races with a readable start, and its event time zone.
std::shared_ptr<const AnalysisRaces> build_analysis_races(const datasource::Document& document);

// Builds the boats and the race table and runs the first refresh, which loads every input of
// the calculated channels and computes them.
AnalysisModel build_analysis(std::shared_ptr<datasource::LoadedDocument> document);

// Loads the stored channels the request needs and, when an input of the calculated channels
// was newly loaded, recomputes every boat's calculated channels. True when a boat changed.
bool refresh_derived_channels(AnalysisModel& model, const DerivedRequest& request);

// The document race in force at t (seconds), by its position in the document's races.
std::optional<std::size_t> race_number_at(const AnalysisModel& model, double t);

// A copy for an export job: no document, and only the columns the metrics need of the boats
// the export shows. It never loads or derives channels.
AnalysisModel clone_analysis_for_export(const AnalysisModel& model, const std::vector<std::string>& boat_keys,
                                        const std::vector<Metric>& metrics);

bool any_boat_has_metric(const AnalysisModel& model, const Metric& metric);
std::optional<std::vector<std::string>> channel_names_of_boat(const AnalysisModel& model, const std::string& key);

// Sample and hold of one column by its exact name; none before the first row or for NaN.
std::optional<double> sample_boat_channel_at(const AnalysisModel& model, const std::string& key,
                                             const std::string& channel, double t);

// The rows whose time lies in [t0, t1]: the slice of the time index and of the metric's column.
struct BoatMetricWindow {
  datasource::ColumnSlice times;
  datasource::ColumnSlice values;
};
std::optional<BoatMetricWindow> boat_metric_window(const AnalysisModel& model, const std::string& key,
                                                   const Metric& metric, double t0, double t1);
// boat_metric_window holding what it reads: its slices stay valid however the model changes
// afterwards (a refresh replaces calculated columns, another document drops the boats).
struct HeldMetricWindow {
  datasource::BoatColumns index;  // the boat's time index, without its channels
  datasource::Column column;
  BoatMetricWindow rows;
};
std::optional<HeldMetricWindow> hold_boat_metric_window(const AnalysisModel& model, const std::string& key,
                                                        const Metric& metric, double t0, double t1);
// The finite values of the same rows.
std::vector<double> collect_channel_values(const AnalysisModel& model, const std::string& key, const Metric& metric,
                                           double t0, double t1);

// Adds every channel of every metric to the boat's set.
void request_metric_channels(DerivedRequest& request, const std::string& key, const std::vector<Metric>& metrics);
std::set<std::string>& request_set_for_boat(DerivedRequest& request, const std::string& key);

}  // namespace present
