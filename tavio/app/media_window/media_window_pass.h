#pragma once
// One frame of a media window: the snapshot, selection and sort upkeep, the window's own keys,
// the GUI pass, its outcomes, drawing, the next repaint, and the frame's actions (or closing
// the window on Escape).

#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

// Does nothing when no media window has that id or there is no GPU context yet.
void run_media_window_pass(App& app, platform::EventLoop& loop, platform::WindowId id);

}  // namespace tavio
