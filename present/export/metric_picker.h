#pragma once
// The export overlay's metric list as the dialog edits it: which channel names the picker
// offers for a search, which of them the list already reads, and moving or removing rows.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "present/metric.h"

namespace present {

// The search text trimmed and with ASCII letters lowered.
std::string metric_query(std::string_view search);

// Every channel name any of the metrics lists (all of a metric's choices count).
std::set<std::string> metric_names_in_use(const std::vector<Metric>& metrics);

struct PickerRow {
  const std::string* name = nullptr;
  bool added = false;  // already read by a metric: shown as added, cannot be picked
};

// The names that match the query (empty: all; else the name, ASCII letters lowered, contains
// it), in the catalogue's order.
std::vector<PickerRow> metric_picker_rows(const std::vector<std::string>& channel_names, std::string_view query,
                                          const std::set<std::string>& in_use);

// The edits one frame of the metric list recorded: a row dragged from one place onto another,
// and a row removed.
struct MetricListEdits {
  std::optional<std::pair<std::size_t, std::size_t>> move;  // from, to
  std::optional<std::size_t> removal;
};

// The move first (the metric taken out at `from` and inserted at `to`), then the removal;
// indices outside the list are ignored.
void apply_metric_edits(std::vector<Metric>& metrics, const MetricListEdits& edits);

}  // namespace present
