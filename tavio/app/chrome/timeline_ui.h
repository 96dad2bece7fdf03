#pragma once
// The timeline strip of a document window, drawn inside the window's "timeline" panel: it
// takes the panel's width, asks for its own height, changes the window's timeline state and
// appends its actions.

#include <vector>

#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

// `popup_open`: a popup, dialog or floating panel of the window is open, so Escape is not the
// timeline's.
void timeline_ui(App& app, platform::WindowId window, bool popup_open, std::vector<Action>& actions);

// The height in points the timeline of the window asks for with the open document.
float timeline_height(const App& app, platform::WindowId window);

}  // namespace tavio
