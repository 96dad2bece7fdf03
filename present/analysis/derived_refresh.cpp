// Bringing requested channels into memory and keeping the calculated channels in step with them.

#include <vector>

#include "datasource/loading/channel_queries.h"
#include "present/analysis/analysis_model.h"
#include "present/analysis/calc_bridge.h"

namespace present {
namespace {

// Copy on write: another holder of the list (an export copy made earlier) keeps its boats.
std::vector<AnalysisBoat>& exclusive_boats(AnalysisModel& model) {
  if (model.boats.use_count() != 1) model.boats = std::make_shared<std::vector<AnalysisBoat>>(*model.boats);
  return *model.boats;
}

// Loads what the boat's wanted names need and it lacks. True when the boat's columns changed;
// `recalculate` is set when a newly loaded name is an input of the calculated channels, or when
// the boat's time index first comes in: the rows are an input of every calculated channel, and
// some (the time to the gun) need nothing else, so a boat whose stored channels feed none of
// them still gets them.
bool load_missing_channels(const datasource::LoadedDocument& document, const datasource::BoatIndex& index,
                           const AnalysisRaces& races, bool several_boats, const std::set<std::string>& wanted, AnalysisBoat& boat,
                           bool& recalculate) {
  const BoatContext context(boat.key, races, several_boats);
  std::vector<std::string> missing;
  for (const std::string& name : required_stored_channels(boat.channels, wanted, context)) {
    if (!boat.requested.contains(name)) missing.push_back(name);
  }
  const bool has_rows = boat.rows() != 0;
  if (missing.empty() && has_rows) return false;
  // Asked once: a name that fails to load is not asked for again until the model is rebuilt.
  boat.requested.insert(missing.begin(), missing.end());
  auto loaded = datasource::boat_channel_data(document, index, boat.key, missing);
  if (!loaded.ok()) return false;
  if (!has_rows) {
    boat.columns = datasource::BoatColumns(*loaded);
    boat.columns.columns.clear();
    recalculate = true;
  }
  // Only the names asked for: the column store's view offers every channel of the boat, and
  // taking them all would hide later requests for them.
  for (const std::string& name : missing) {
    const auto column = loaded->columns.find(name);
    if (column == loaded->columns.end() || column->second.size() != boat.rows()) continue;
    boat.columns.columns.insert_or_assign(name, column->second);
  }
  for (const std::string& name : missing) {
    if (boat.calc_set.contains(name)) recalculate = true;
  }
  return true;
}

void store_results(AnalysisBoat& boat, std::map<std::string, std::vector<double>> results) {
  for (auto& [name, values] : results) boat.derived.insert_or_assign(name, datasource::Column::owned(std::move(values)));
}

// Every boat's calculated channels, from its stored columns alone: first each boat on its own,
// then each boat against the whole fleet (which sees the first pass's results of every boat).
void recalculate_all(std::vector<AnalysisBoat>& boats, const AnalysisRaces& races) {
  const RaceTableContext table(races);
  std::vector<std::map<std::string, std::vector<double>>> results;
  results.reserve(boats.size());
  for (const AnalysisBoat& boat : boats) {
    results.push_back(compute_derived_channels(BoatChannelSource(boat.columns), table, boat.channels));
  }
  for (std::size_t i = 0; i < boats.size(); ++i) {
    boats[i].derived.clear();
    store_results(boats[i], std::move(results[i]));
  }

  std::vector<BoatChannelSource> sources;
  sources.reserve(boats.size());
  std::vector<ferrow::FleetBoat> fleet;
  fleet.reserve(boats.size());
  for (const AnalysisBoat& boat : boats) {
    sources.emplace_back(boat.columns, &boat.derived);
    fleet.push_back({boat.key, &sources.back()});
  }
  ferrow::FleetLogMemo memo;
  results.clear();
  for (std::size_t i = 0; i < boats.size(); ++i) {
    const FleetContext context(boats[i].key, fleet, races, &memo);
    results.push_back(compute_derived_channels(sources[i], context, boats[i].channels));
  }
  // The sources read the boats' columns until here.
  fleet.clear();
  sources.clear();
  for (std::size_t i = 0; i < boats.size(); ++i) store_results(boats[i], std::move(results[i]));
}

}  // namespace

bool refresh_derived_channels(AnalysisModel& model, const DerivedRequest& request) {
  if (!model.document) return false;
  if (request == model.requested) return false;
  model.requested = request;
  if (!model.races) return false;

  std::vector<AnalysisBoat>& boats = exclusive_boats(model);
  const bool several_boats = boats.size() > 1;
  bool changed = false;
  bool recalculate = false;
  const datasource::BoatIndex index(model.document->document);
  for (AnalysisBoat& boat : boats) {
    const auto wanted = request.find(boat.key);
    if (wanted == request.end()) continue;
    if (load_missing_channels(*model.document, index, *model.races, several_boats, wanted->second, boat, recalculate)) {
      changed = true;
    }
  }
  if (recalculate) recalculate_all(exclusive_boats(model), *model.races);
  if (changed) ++model.generation;
  return changed;
}

}  // namespace present
