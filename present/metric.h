#pragma once
// A metric is one quantity shown per boat (overlay row, number tile, chart strip); a metric
// set is the pair of metric lists a pane shows before and after a race's gun.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared_text.h"

namespace present {

struct Metric {
  std::vector<std::string> channels;  // channel names tried in order; the first a boat has is used
  std::string label;
  std::uint8_t decimals = 1;
  std::string unit;  // empty when the metric has no known unit

  // The metric for one channel name: label and unit of the built-in preset it names (ASCII
  // case folding), else the name itself and no unit; the only channel is the name as given.
  static Metric for_channel(std::string_view name);

  bool operator==(const Metric&) const = default;
};

struct MetricSet {
  bool auto_preset = true;  // the metrics follow the pane's content (replaced on a content change)
  std::vector<Metric> before_gun;
  std::vector<Metric> after_gun;

  // The set of every new pane that is not a chart.
  static MetricSet default_pane();
  // The set a chart pane with `auto_preset` gets: the same metrics before and after the gun.
  static MetricSet default_chart();

  // The channel names of all metrics, before the gun then after, each once, in order of first use.
  std::vector<std::string> distinct_channels() const;

  // Relabels every single-channel metric from its channel, as a freshly made metric would be.
  void refresh_labels();

  bool operator==(const MetricSet&) const = default;
};

// The boat channel a metric reads: the first of its channels that a name matches exactly; else
// the first that one matches under ASCII case folding, spelled as the boat spells it.
std::optional<std::string> resolve_metric_channel(const Metric& metric, const std::vector<std::string>& channel_names);

// The label trimmed of white space, unless it is missing, empty or "?": then the key. A label
// with nothing to trim is shared, not copied.
base::SharedText display_label_or_key(std::string_view key, const std::optional<base::SharedText>& label);

}  // namespace present
