#pragma once
// Escape over an open menu or popup: it closes the menus, lists and context menus open over the
// window (and those open over a floating panel, down to the panel), as the desktop's own menus
// close on Escape, and is spent for the rest of the pass, so that neither the floating panel
// under them nor the window's own Escape rule (the timeline's selection) takes it as well.

namespace tavio {

// Call at the start of a window's pass, before anything reads Escape.
void close_popups_on_escape();

// Escape counts as not pressed for the rest of the pass.
void consume_escape();

}  // namespace tavio
