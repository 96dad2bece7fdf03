/*
 * Filters channel names for the metric picker and edits the metric list. The query is trimmed and
 * ASCII-lowercased once, each name is lowered and matched as a substring, and rows are marked when
 * a metric already uses the channel.
 */
#include "present/export/metric_picker.h"

#include "base/unicode_space.h"
#include "base/ascii_text.h"

namespace present {

std::string metric_query(std::string_view search) {
  std::string query(base::trim_unicode_white_space(search));
  for (char& c : query) c = base::ascii_lower(c);
  return query;
}

std::set<std::string> metric_names_in_use(const std::vector<Metric>& metrics) {
  std::set<std::string> names;
  // Channels shared by several metrics appear once.
  for (const Metric& metric : metrics) names.insert(metric.channels.begin(), metric.channels.end());
  return names;
}

std::vector<PickerRow> metric_picker_rows(const std::vector<std::string>& channel_names, std::string_view query,
                                          const std::set<std::string>& in_use) {
  std::vector<PickerRow> rows;
  std::string lowered;
  for (const std::string& name : channel_names) {
    // An empty query keeps every name.
    if (!query.empty()) {
      lowered = name;
      for (char& c : lowered) c = base::ascii_lower(c);
      if (lowered.find(query) == std::string::npos) continue;
    }
    // The row points into `channel_names`, which must outlive the rows.
    rows.push_back({&name, in_use.count(name) != 0});
  }
  return rows;
}

void apply_metric_edits(std::vector<Metric>& metrics, const MetricListEdits& edits) {
  // The move runs before the removal, so the removal index applies to the reordered list.
  if (edits.move) {
    const auto [from, to] = *edits.move;
    // An out-of-range or equal pair leaves the list unchanged. Inserting after the erase puts the
    // item at final position `to`: moving 0 to 2 in [a,b,c] gives [b,c,a].
    if (from < metrics.size() && to < metrics.size() && from != to) {
      Metric moved = std::move(metrics[from]);
      metrics.erase(metrics.begin() + static_cast<std::ptrdiff_t>(from));
      metrics.insert(metrics.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    }
  }
  if (edits.removal && *edits.removal < metrics.size()) {
    metrics.erase(metrics.begin() + static_cast<std::ptrdiff_t>(*edits.removal));
  }
}

}  // namespace present
