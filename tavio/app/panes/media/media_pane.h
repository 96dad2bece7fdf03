#pragma once
// The body of a media pane: the frame of the group's file at the playhead drawn by the window
// compositor (fitted or filled, quarter-turned, or as a view into the sphere for 360-degree
// footage), the boats' metrics overlay over it, and the status panel whenever no picture can
// be shown. Pointer input turns and zooms a 360-degree view and moves the overlay.

#include <cstdint>
#include <string>
#include <vector>

#include "present/layout/geometry.h"
#include "present/metric.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

// Draws into the current GUI window over `body` (points, screen coordinates). Changes only the
// window's view state (the pane's 360-degree view, overlay place, repaint and layout flags),
// the pane's compositor entry, and appends the window's actions to `actions`.
void draw_media_pane(App& app, platform::WindowId window, std::uint64_t pane, const std::string& key,
                     const present::Rect& body, const present::MetricSet& metrics, std::vector<Action>& actions);

}  // namespace tavio
