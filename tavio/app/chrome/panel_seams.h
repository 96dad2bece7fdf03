#pragma once
// The floating panels and bars of a document window that other parts of the program draw, as
// the window pass calls them.

#include <functional>
#include <vector>

#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/window_pass_inputs.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

// The window options at the right end of the transport row; then `transport_bar` runs over the
// width left of them.
void window_options_bar(WindowPassInputs& inputs, const GuiText& text,
                        const std::function<void(float available)>& transport_bar);

// Open states.
bool add_comment_open(const App& app, platform::WindowId window);
bool photo_export_summary_open(const App& app);

// The window's floating panels, drawn after the panes while a document is open (the media
// offset adjuster's and the metrics editor's live with them).
void add_comment_panel(App& app, const GuiText& text, platform::WindowId window, std::vector<Action>& actions);

// The application's dialogs, drawn in its dialog window only (the export dialog's lives with
// the export). The summary reports whether it was dismissed in this frame (the caller then
// clears it).
bool photo_export_summary_panel(App& app, const GuiText& text);
void clear_photo_export_summary(App& app);

// The sections of the settings window, inside its scroll area.
void settings_sections(App& app, const GuiText& text);

}  // namespace tavio
