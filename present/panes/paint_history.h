#pragma once
// How long each pane's body took to draw over the last second, for the frame statistics.

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

namespace present {

struct PaintSample {
  double stamp = 0;     // seconds since the program started
  double duration = 0;  // seconds the body took to draw
};

struct PaintTimes {
  double window_secs = 1.0;
  std::deque<PaintSample> samples;
};

using PaintHistory = std::unordered_map<std::uint64_t, PaintTimes>;

// Appends one sample for the pane and drops the samples older than its window.
void record_paint_time(PaintHistory& history, std::uint64_t pane, double stamp, double duration);

// When the history holds more panes than `live`, removes those not among them.
void prune_paint_history(PaintHistory& history, const std::vector<std::uint64_t>& live);

}  // namespace present
