#pragma once
// What every export job takes from the open document: the channels its overlay samples derived
// first, then a copy of the media group's plan and an analysis copy of the shown boats.

#include <optional>
#include <string>
#include <vector>

#include "present/analysis/analysis_model.h"
#include "present/media/media_plans.h"
#include "present/metric.h"

namespace tavio {

class App;

struct ExportSource {
  present::MediaGroupPlan plan;  // key, label and spans; no unresolved files and no audio list
  present::AnalysisModel analysis;
};

// Refreshes the windows' derived metrics, then derives every channel of the metrics for each
// boat, so the copy holds what the overlay will sample. None without a document or without the
// group.
std::optional<ExportSource> export_source(App& app, const std::string& key, const std::vector<std::string>& boats,
                                          const std::vector<present::Metric>& metrics);

}  // namespace tavio
