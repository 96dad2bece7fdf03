#pragma once
// Keys pressed in the program's windows: the menu bar's Ctrl shortcuts in every window, the
// single keys of document windows, and the rule that a focused text field takes Undo and Redo
// (and every key but F11) for itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tavio/app/core/action.h"
#include "tavio/app/core/key_rules.h"
#include "tavio/platform/event_loop.h"
#include "tavio/platform/gui_input.h"

namespace tavio {

class App;
struct DocumentWindow;

// The kinds of window: 0 a document window (or an id no window has), 1 a media window, 2 the
// settings window.
inline constexpr int kWindowKindDocument = 0;
inline constexpr int kWindowKindMedia = 1;
inline constexpr int kWindowKindSettings = 2;
int window_kind_of(const App& app, platform::WindowId id);

// A key going down in a document window. Named keys, Alt+C and Ctrl chords act now; a
// character key waits for the text it types (`handle_window_text`).
void handle_window_key_down(App& app, platform::WindowId id, const platform::KeyboardInput& key);
// The text a key typed (an input method may commit several characters at once), judged with
// the repeat flag and modifiers of the key-down it followed.
void handle_window_text(App& app, platform::WindowId id, const std::string& text);

// The single-key rules for one press in a document window; the action, when there is one, is
// queued for that window.
void handle_window_keys(App& app, platform::WindowId id, const KeyPress& press);

// Ctrl shortcuts typed in a media window (kind 1) or the settings window (kind 2): a few are
// refused there; Undo and Redo go to a focused text field; the rest goes to the focused window.
void handle_typed_shortcut(App& app, platform::WindowId id, int kind, char32_t typed, std::uint16_t modifiers);
// A key going down in a media window or the settings window: with Ctrl held, the chord's
// character goes to handle_typed_shortcut.
void handle_typed_chord(App& app, platform::WindowId id, int kind, SDL_Keycode key, std::uint16_t modifiers);
// What a typed shortcut gives in a window of that kind, before it is routed.
std::optional<Action> typed_shortcut_action(int kind, char32_t typed, std::uint16_t modifiers,
                                            const std::vector<std::string>& recent);

// True when the action is Undo or Redo and the window's GUI has a focused text field, which
// then edits itself instead of the document.
bool route_edit_keys_to_text_field(const App& app, platform::WindowId id, const Action& action);

// The key events a text field needs to perform Undo (Ctrl+Z) or Redo (Ctrl+Y, the redo the
// GUI's text field takes); none for other actions. The key goes down in one GUI pass and up in
// the next.
std::optional<std::vector<platform::GuiInputEvent>> edit_command_key_events(const Action& action);

// File, Window and the dialogs: OpenDocument, ToggleFullscreen and MinimizeWindow go to the
// focused window; everything else to the last focused document window.
void queue_command_for_focused_window(App& app, Action action);

// The panes single keys act on: the active pane when it qualifies, else the only one that does.
KeyContext key_context(const App& app, const DocumentWindow& window);

}  // namespace tavio
