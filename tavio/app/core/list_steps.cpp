/*
 * Builds maneuver clip labels and the frame-statistics rows of panes without media. PanePaintRows
 * counts each label over all panes first, then numbers duplicates as the steps run in order, and
 * reads only the paint samples of each pane that fall within its history window before now.
 */
#include "tavio/app/core/list_steps.h"

#include <algorithm>

namespace tavio {

std::string maneuver_clip_labels_step(const present::TimelineModel& timeline, const present::TimelineEvent& maneuver) {
  const char* word = maneuver.kind == present::TimelineEventKind::Gybe ? "Gybe" : "Tack";
  return std::string(word) + " " + timeline.format_clock_hm(maneuver.time);
}

PanePaintRows::PanePaintRows(const std::vector<std::pair<std::uint64_t, std::string>>& panes,
                             const present::PaintHistory& history, double now)
    : history_(history), now_(now) {
  // The totals must be known before any step, so that the first "Chart" already knows whether a
  // number is needed.
  for (const auto& [pane, label] : panes) ++counts_[label];
}

PanePaint PanePaintRows::pane_paint_rows_step(std::uint64_t pane, const std::string& label) {
  PanePaint row;
  const std::size_t n = ++seen_[label];
  // Labels Chart, Map, Chart give "Chart 1", "Map" and "Chart 2".
  row.name = counts_[label] == 1 ? label : label + " " + std::to_string(n);
  const auto found = history_.find(pane);
  // A pane with no history is reported as not painted.
  if (found == history_.end()) return row;
  for (const present::PaintSample& sample : found->second.samples) {
    // Samples older than the window are skipped; the first one kept sets the worst duration, and
    // later ones raise it to their maximum.
    if (now_ - sample.stamp > found->second.window_secs) continue;
    row.worst_paint_secs = row.painted ? std::max(row.worst_paint_secs, sample.duration) : sample.duration;
    row.painted = true;
  }
  return row;
}

std::vector<PanePaint> pane_paint_rows(const std::vector<std::pair<std::uint64_t, std::string>>& panes,
                                       const present::PaintHistory& history, double now) {
  PanePaintRows rows(panes, history, now);
  std::vector<PanePaint> paints;
  for (const auto& [pane, label] : panes) paints.push_back(rows.pane_paint_rows_step(pane, label));
  return paints;
}

}  // namespace tavio
