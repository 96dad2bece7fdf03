#pragma once
// The settings window's events: its GUI's input, its close button, its keyboard shortcuts and
// its drawing pass.

#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

// Handles an event of the settings window; false when `id` is another window's.
bool settings_window_event(App& app, platform::EventLoop& loop, platform::WindowId id,
                           const platform::WindowEvent& event);

}  // namespace tavio
