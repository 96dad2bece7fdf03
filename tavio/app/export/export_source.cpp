/*
 * Gathers what an export job needs from the open document. It derives each metric's channels for
 * the given boats, then copies four fields of the group's plan and clones the analysis for those
 * boats and metrics.
 */
#include "tavio/app/export/export_source.h"

#include "tavio/app/core/app.h"
#include "tavio/app/core/derived_metrics.h"
#include "tavio/app/core/media_pane_source.h"

namespace tavio {

std::optional<ExportSource> export_source(App& app, const std::string& key, const std::vector<std::string>& boats,
                                          const std::vector<present::Metric>& metrics) {
  refresh_derived_metrics(app);
  if (!app.document) return std::nullopt;
  present::AnalysisModel& analysis = app.document->model.analysis;
  // This request starts empty rather than from the model's standing request, so only the overlay's
  // channels are asked for.
  present::DerivedRequest request;
  for (const std::string& boat : boats) {
    std::set<std::string>& channels = request[boat];
    for (const present::Metric& metric : metrics) channels.insert(metric.channels.begin(), metric.channels.end());
  }
  present::refresh_derived_channels(analysis, request);

  const present::MediaGroupPlan* plan = plan_for_group(*app.document, key);
  if (plan == nullptr) return std::nullopt;
  present::MediaGroupPlan copy;
  copy.group_index = plan->group_index;
  copy.label = plan->label;
  copy.key = plan->key;
  copy.spans = plan->spans;
  return ExportSource{std::move(copy), present::clone_analysis_for_export(analysis, boats, metrics)};
}

}  // namespace tavio
