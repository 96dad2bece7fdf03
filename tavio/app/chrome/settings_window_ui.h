#pragma once
// The GUI pass of the settings window: its sections in a scroll area; Escape asks the caller
// to close the window.

#include "tavio/app/widgets/gui_text.h"

namespace tavio {

class App;

// Runs the pass in the settings window's GUI context; sets `close` when Escape was pressed.
void settings_window_ui(App& app, const GuiText& text, bool& close);

}  // namespace tavio
