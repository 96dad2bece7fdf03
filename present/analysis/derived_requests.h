#pragma once
// Which channels every boat needs for what the document windows show: the panes' metrics, the
// wind direction, and what the map panes' colouring modes read. The analysis then derives what
// it lacks (refresh_derived_channels).

#include <optional>
#include <string>
#include <vector>

#include "present/analysis/analysis_model.h"
#include "present/layout/layout.h"
#include "present/metric.h"

namespace present {

// What one window shows: its panes and the boats it shows them for.
struct WindowShowing {
  const Layout* layout = nullptr;
  const std::vector<std::string>* boats = nullptr;
};

// The metric that sets a wind-coloured track's width: the first of "TWS", "BoatSpeed" and "SOG"
// the boat offers; none when it offers none or is not an analysed boat.
std::optional<Metric> gather_wind_inputs(const AnalysisModel& analysis, const std::string& boat_key);

// Gathers the requests of the windows, in order. Every boat of `document_boats` (the
// document's boat selection) gets an entry, empty when nothing was asked of it.
DerivedRequest derived_metric_requests(const std::vector<WindowShowing>& windows,
                                       const std::vector<std::string>& document_boats,
                                       const AnalysisModel& analysis);

// Panes whose metrics follow the defaults take copies of them: chart panes the chart default,
// every other pane the overlay default. Panes with a selection of their own keep it.
void push_default_metrics(Layout& layout, const std::optional<MetricSet>& overlay_default,
                          const std::optional<MetricSet>& chart_default);

}  // namespace present
