#pragma once
// The floating panels and bars of a document window that other parts of the program draw, as
// the window pass calls them.

#include <functional>
#include <vector>

#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/window_pass_inputs.h"
#include "tavio/app/commands/action.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

// The window options at the right end of the transport row; then `transport_bar` runs over the
// width left of them.
void window_options_bar(WindowPassInputs& inputs, const GuiText& text,
                        const std::function<void(float available)>& transport_bar);

// Open states.
bool metrics_editor_open(const App& app, platform::WindowId window);
bool add_comment_open(const App& app, platform::WindowId window);
bool export_dialog_open(const App& app);
bool photo_export_summary_open(const App& app);

// The window's floating panels, drawn after the panes while a document is open.
void media_offset_control(App& app, const GuiText& text, platform::WindowId window, std::vector<Action>& actions);
void metrics_editor_window(App& app, const GuiText& text, platform::WindowId window, std::vector<Action>& actions);
void add_comment_panel(App& app, const GuiText& text, platform::WindowId window, std::vector<Action>& actions);

// The application's dialogs, drawn in its dialog window only. The export dialog's frame runs
// its body and leaves the outcome for the launch after the pass; the summary reports whether
// it was dismissed in this frame (the caller then clears it).
void export_dialog_panel(App& app, const GuiText& text, bool escape_allowed);
bool photo_export_summary_panel(App& app, const GuiText& text);
void clear_photo_export_summary(App& app);

// The sections of the settings window, inside its scroll area.
void settings_sections(App& app, const GuiText& text);

}  // namespace tavio
