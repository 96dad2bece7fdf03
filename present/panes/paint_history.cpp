/*
 * Keeps a rolling window of paint durations for each pane and forgets panes that are no longer
 * live.
 */
#include "present/panes/paint_history.h"

#include <algorithm>

namespace present {

void record_paint_time(PaintHistory& history, std::uint64_t pane, double stamp, double duration) {
  // The first sample for a pane creates its entry with the default 1-second window.
  PaintTimes& times = history[pane];
  times.samples.push_back(PaintSample{stamp, duration});
  // Trims against the new stamp, so a sample exactly window_secs old is kept.
  while (!times.samples.empty() && stamp - times.samples.front().stamp > times.window_secs) {
    times.samples.pop_front();
  }
}

void prune_paint_history(PaintHistory& history, const std::vector<std::uint64_t>& live) {
  if (history.size() <= live.size()) return;
  std::erase_if(history, [&](const auto& entry) {
    return std::find(live.begin(), live.end(), entry.first) == live.end();
  });
}

}  // namespace present
