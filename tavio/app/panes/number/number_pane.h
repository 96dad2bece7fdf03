#pragma once
// The number pane's body: one tile per metric, captioned with its label, with one large current
// value per boat in the boat's colour. It has no interaction.

#include <cstdint>

#include "present/layout/geometry.h"
#include "present/metric.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

struct App;

void draw_number_body(App& app, platform::WindowId id, present::Rect body, const present::MetricSet& metrics);

}  // namespace tavio
