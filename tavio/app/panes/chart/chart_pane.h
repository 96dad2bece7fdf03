#pragma once
// The chart pane's body: one strip per metric with one line per boat around the playhead, the
// playhead marker, value labels and current values; a press in a strip seeks there.

#include <cstdint>
#include <vector>

#include "present/layout/geometry.h"
#include "present/metric.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

struct App;

// Draws the chart leaf `pane` of window `id` into `body`; a seek goes to `actions`.
void draw_chart_body(App& app, platform::WindowId id, std::uint64_t pane, present::Rect body,
                     const present::MetricSet& metrics, std::vector<Action>& actions);

}  // namespace tavio
