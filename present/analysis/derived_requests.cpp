/*
 * Turns what the open windows show into per-boat channel requests for the analysis.
 * derived_metric_requests walks each window's layout through request_window, which adds the metric
 * channels of panes that show metrics, always "TWD", and the inputs of coloured map panes. Map
 * channel names are resolved against the first boat's calculable names and then asked of every
 * boat of that window. push_default_metrics is separate: it writes default metric sets into panes
 * that follow them.
 */
#include "present/analysis/derived_requests.h"

#include <array>

#include "present/map/performance.h"
#include "present/map/wind_colouring.h"

namespace present {
namespace {

// Null when the model has no boat with this key; otherwise the names that boat can offer.
const std::vector<std::string>* offered_channels(const AnalysisModel& analysis, const std::string& key) {
  const AnalysisBoat* boat = analysis.find_boat(key);
  return boat == nullptr ? nullptr : &boat->calculable;
}

// operator[] creates a boat's set on first use, and a set keeps one copy of a channel however many
// panes ask for it.
void request_for_all(DerivedRequest& requests, const std::vector<std::string>& boats, const std::string& channel) {
  for (const std::string& boat : boats) requests[boat].insert(channel);
}

// Overlays, charts and number tiles read their metric sets; a map only while its overlay shows.
bool shows_metrics(const PaneState& pane) {
  switch (pane.content.kind()) {
    case PaneKind::Media:
    case PaneKind::Chart:
    case PaneKind::Number: return true;
    case PaneKind::Map: return pane.show_overlay;
    default: return false;
  }
}

void request_window(DerivedRequest& requests, const Layout& layout, const std::vector<std::string>& boats,
                    const AnalysisModel& analysis) {
  // Non-tail maps are gathered during the walk so that their colouring inputs are added once every
  // leaf has been seen.
  std::vector<const PaneState*> coloured_maps;
  for_each_leaf(layout.root, [&](const PaneState& pane) {
    if (shows_metrics(pane)) {
      for (const std::string& channel : pane.metrics.distinct_channels()) request_for_all(requests, boats, channel);
    }
    if (pane.content.kind() == PaneKind::Map && pane.map_mode != MapMode::Tails) coloured_maps.push_back(&pane);
  });
  request_for_all(requests, boats, "TWD");
  // With no boats there is no first boat to resolve map names against.
  if (boats.empty()) return;

  // Map metric names are matched only against this boat's offered channels; a name it lacks is
  // asked of no boat.
  const std::string& first = boats.front();
  bool tactical = false;
  bool lifts = false;
  bool wind = false;
  for (const PaneState* pane : coloured_maps) {
    // Tactical maps skip the metric lookup; their width inputs are added once after the loop, and
    // "TWA" only if one of them colours by lifts.
    if (pane->map_mode == MapMode::Tactical) {
      tactical = true;
      lifts = lifts || pane->map_color_mode == MapColorMode::Lifts;
      continue;
    }
    wind = wind || pane->map_mode == MapMode::Wind;
    // A first boat that is not in the analysis yields null, so no metric channel is added for this
    // pane.
    if (const std::vector<std::string>* names = offered_channels(analysis, first)) {
      if (auto resolved = resolve_performance_kind(*names, pane->map_metric)) {
        request_for_all(requests, boats, resolved->channel);
      }
    }
  }
  if (tactical) {
    if (auto width = gather_wind_inputs(analysis, first)) {
      for (const std::string& channel : width->channels) request_for_all(requests, boats, channel);
    }
  }
  if (lifts) request_for_all(requests, boats, "TWA");
  // Wind-mode maps need both the signed and the absolute wind angle.
  if (wind) {
    request_for_all(requests, boats, "TWA");
    request_for_all(requests, boats, "TWA_Abs");
  }
}

}  // namespace

std::optional<Metric> gather_wind_inputs(const AnalysisModel& analysis, const std::string& boat_key) {
  const std::vector<std::string>* names = offered_channels(analysis, boat_key);
  if (names == nullptr) return std::nullopt;
  return wind_width_metric(*names);
}

DerivedRequest derived_metric_requests(const std::vector<WindowShowing>& windows,
                                       const std::vector<std::string>& document_boats,
                                       const AnalysisModel& analysis) {
  DerivedRequest requests;
  for (const WindowShowing& window : windows) {
    // A window without a layout adds nothing; one without its own boat list uses the document's
    // boats.
    if (window.layout == nullptr) continue;
    request_window(requests, *window.layout, window.boats != nullptr ? *window.boats : document_boats, analysis);
  }
  for (const std::string& boat : document_boats) requests[boat];
  return requests;
}

void push_default_metrics(Layout& layout, const std::optional<MetricSet>& overlay_default,
                          const std::optional<MetricSet>& chart_default) {
  // With both defaults absent, the layout is left untouched.
  if (!overlay_default && !chart_default) return;
  for_each_leaf(layout.root, [&](PaneState& pane) {
    // A chart pane takes only the chart default; if that default is absent the pane keeps its own
    // sets even when an overlay default is given.
    const std::optional<MetricSet>& wanted = pane.content.kind() == PaneKind::Chart ? chart_default : overlay_default;
    if (!wanted || !pane.metrics.auto_preset) return;
    // Only the two gun-relative sets are copied; auto_preset stays set, so later defaults keep
    // reaching the pane.
    pane.metrics.before_gun = wanted->before_gun;
    pane.metrics.after_gun = wanted->after_gun;
  });
}

}  // namespace present
