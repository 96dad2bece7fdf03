#pragma once
// The menu bar drawn along the top of a window's GUI pass, before anything else, so the window's
// panels lay out in the work area below it. A click on an item only records its id (the turn
// turns ids into actions); the two window items act on the window at once: "Close Window" sends
// the window's own close request, the maximize item maximises it.

#include <SDL.h>

#include "tavio/app/core/native_menu.h"

namespace tavio {

// Draws the bar in the current GUI context when `window_id` has it attached. Call right after
// the pass has begun.
void draw_menu_bar(NativeMenu& menu, platform::WindowId window_id, SDL_Window* window);

}  // namespace tavio
