/*
 * Turns TestBoat descriptions into an AnalysisModel in the order given. Stored channels become
 * owned columns that are both listed as channels and calculable. Derived channels go into the
 * derived map and are only calculable. Offered-only names are calculable but have no column at
 * all. Each boat gets its position as index and one empty cache, so boat_caches stays parallel to
 * boats.
 */
#pragma once
// Analysis models built directly from channel values, for tests of what panes read of them.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "present/analysis/analysis_model.h"

namespace present::testing_support {

struct TestChannel {
  std::string name;
  std::vector<double> values;  // one per row
};

struct TestBoat {
  std::string key;
  std::optional<std::string> name;
  std::optional<std::string> color;
  std::optional<double> length;
  std::vector<double> times;
  std::vector<TestChannel> stored;
  std::vector<TestChannel> derived;
  std::vector<std::string> offered_only;  // offered channels without a column in memory
};

inline AnalysisModel model_of(const std::vector<TestBoat>& boats) {
  AnalysisModel model;
  for (const TestBoat& b : boats) {
    AnalysisBoat boat;
    boat.key = b.key;
    // A boat without a name is shown as "?".
    boat.name = b.name.value_or("?");
    boat.color = b.color;
    boat.boat_length = b.length;
    // Read before the push, so it equals the boat's position in the model.
    boat.index = model.boats->size();
    boat.columns = datasource::BoatColumns(b.times);
    for (const TestChannel& c : b.stored) {
      boat.columns.columns.emplace(c.name, datasource::Column::owned(c.values));
      boat.channels.push_back(c.name);
      boat.calculable.push_back(c.name);
    }
    for (const TestChannel& c : b.derived) {
      boat.derived.emplace(c.name, datasource::Column::owned(c.values));
      boat.calculable.push_back(c.name);
    }
    for (const std::string& name : b.offered_only) boat.calculable.push_back(name);
    model.boats->push_back(std::move(boat));
    // One cache per boat, at the same index, for hints kept while sampling.
    model.boat_caches.emplace_back();
  }
  return model;
}

}  // namespace present::testing_support
