#pragma once
// The export dialog as the application's dialog window draws it: whether it is open, and its
// frame, which runs the body and leaves the outcome for the launch after the pass.

#include "tavio/app/widgets/gui_text.h"

namespace tavio {

class App;

bool export_dialog_open(const App& app);
void export_dialog_panel(App& app, const GuiText& text, bool escape_allowed);

}  // namespace tavio
