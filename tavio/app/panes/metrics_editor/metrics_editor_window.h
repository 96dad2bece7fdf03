#pragma once
// The metrics editor as a floating panel of a document window: whether it is open there, and
// the panel, drawn after the panes while a document is open. Escape closes it while
// `escape_allowed`: the window pass allows it while the editor is the window's topmost panel.

#include <vector>

#include "tavio/app/core/action.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

bool metrics_editor_open(const App& app, platform::WindowId window);
void metrics_editor_window(App& app, const GuiText& text, platform::WindowId window, std::vector<Action>& actions,
                           bool escape_allowed);

}  // namespace tavio
