#pragma once
// The right end of a document window's transport row: the ⚙ window options menu (timeline
// state, overlay reset, settings) and, while the export machinery holds anything, the exports
// toggle with its popup. The menu only appends actions; the toggle flips the application's
// `exports_popup_open`.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/window_pass_inputs.h"
#include "tavio/app/core/action.h"

namespace tavio {

class App;

// The toggle's label: "⬇ " and the jobs listed, or the running ones "/" the listed ones; none
// while nothing is listed.
std::optional<std::string> exports_toggle_text(const App& app);

// The ⚙ menu's body.
void window_options_menu(const GuiText& text, TimelineVisibility current, std::vector<Action>& actions);

}  // namespace tavio
