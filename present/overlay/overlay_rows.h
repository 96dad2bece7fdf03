#pragma once
// The metrics overlay's columns for one moment: for each requested boat its name, colour and
// one formatted value per metric.

#include <optional>
#include <string>
#include <vector>

#include "present/analysis/analysis_model.h"
#include "present/boat_colours.h"
#include "present/chart/chart_series.h"
#include "present/metric.h"
#include "present/overlay/overlay_row.h"
#include "present/sampling/value_sampling.h"

namespace present {

// One row per key, in order, with one cell per metric (a missing value is "—", a key that no
// boat has gets its key as name). Last-value lookups keep their row hints in the model's
// `boat_caches` and damped values build running sums in its `running_sums`; nothing else of the
// model changes.
std::vector<OverlayRow> build_overlay_rows(AnalysisModel& model, const std::vector<std::string>& boat_keys,
                                           const std::vector<Metric>& metrics, double t,
                                           const ValueSampling& sampling, const BoatPalette& palette);

// A value of a chart series as the overlay would show it.
std::string format_metric_for_boat(const ChartSeries& series, std::optional<double> value,
                                   std::optional<double> boat_length);

}  // namespace present
