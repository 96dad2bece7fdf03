#include "tavio/app/core/derived_metrics.h"

#include "present/analysis/derived_requests.h"
#include "tavio/app/core/app.h"

namespace tavio {

void refresh_derived_metrics(App& app) {
  if (!app.document) return;
  present::AnalysisModel& analysis = app.document->model.analysis;
  std::vector<present::WindowShowing> windows;
  windows.reserve(app.windows.size());
  for (const auto& [id, window] : app.windows) {
    // A window without a boat selection passes null for it.
    windows.push_back({&window.layout, window.boat_selection ? &*window.boat_selection : nullptr});
  }
  const std::vector<std::string> document_boats = analysis.primary_boats;
  present::refresh_derived_channels(analysis, present::derived_metric_requests(windows, document_boats, analysis));
}

void push_settings_to_windows(App& app) {
  const std::optional<present::MetricSet> overlay = app.state.default_overlay_metrics;
  const std::optional<present::MetricSet> chart = app.state.default_chart_metrics;
  // Either default alone is enough to push; each window's layout receives both, with an absent one
  // as nullopt.
  if ((!overlay && !chart) || !app.document) return;
  for (auto& [id, window] : app.windows) present::push_default_metrics(window.layout, overlay, chart);
}

}  // namespace tavio
