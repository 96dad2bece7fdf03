#pragma once
// Building the analysis's boat records, copying them for an export job, and the small
// channel-name and value-list operations they share.

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datasource/colstore/column_store.h"
#include "datasource/loading/loaded_document.h"
#include "present/analysis/analysis_model.h"
#include "present/metric.h"

namespace present {

// One record per boat of the document, in order, with no channel in memory yet.
std::vector<AnalysisBoat> build_analysis_boats(const datasource::LoadedDocument& document,
                                               const AnalysisRaces& races);

// The boats an export shows keep the columns their metrics need; the others keep none.
std::vector<AnalysisBoat> copy_analysis_boats_for_export(const std::vector<AnalysisBoat>& boats,
                                                         const std::vector<std::string>& boat_keys,
                                                         const std::vector<Metric>& metrics);

// The clock channels of a boat, from its stored names and what the library offers it.
TimeChannels build_time_channels(const std::vector<std::string>& stored,
                                 const std::vector<std::string>& available);

// Per requested name: the channel equal to it, else the first equal under ASCII case folding
// (spelled as the channel list spells it), else the requested name itself.
std::vector<std::string> resolve_channel_names(const std::vector<std::string>& requested,
                                               const std::vector<std::string>& channels);
// The channels the metrics resolve to against the boat's `calculable`, metrics that resolve to
// nothing skipped.
std::vector<std::string> resolved_metric_channels(const std::vector<Metric>& metrics, const AnalysisBoat& boat);
// The names of `names` that `others` lacks, in order.
std::vector<std::string> names_not_in(const std::vector<std::string>& names, const std::vector<std::string>& others);
// The names of `names` that are in `set`, in order.
std::vector<std::string> keys_in_set(const std::set<std::string>& names, const std::set<std::string>& set);

// The values as 64-bit floats, keeping the finite ones.
std::vector<double> finite_channel_values(const datasource::ColumnSlice& values);
// The same, keeping every value that is not NaN (infinities kept).
std::vector<double> non_nan_channel_values(const datasource::ColumnSlice& values);
std::vector<double> finite_values_f32(const std::vector<float>& values);

}  // namespace present
