/*
 * Turns key-downs, typed text and Ctrl chords from the program's windows into actions queued for a
 * window. In a document window a key-down either resolves at once (named keys, Alt+C, Ctrl chords)
 * or, for a character key, stores its repeat flag and modifiers in typing_key so that the text
 * event that follows is judged with them. The single-key rules then run against a KeyContext built
 * from the window's pane layout and the open document. Media and settings windows pass only Ctrl
 * chords, which are filtered by window kind and then routed to a focused text field or to the
 * focused window.
 */
#include "tavio/app/core/key_routing.h"

#include <algorithm>

#include "present/panes/key_targets.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/core/shortcuts.h"
#include "tavio/app/core/media_pane_source.h"
#include "tavio/app/core/settings_window.h"
#include "tavio/app/core/window_bookkeeping.h"

namespace tavio {
namespace {

// The active pane when it qualifies, else the only qualifying pane.
std::optional<PaneId> target_among(const std::vector<PaneId>& qualifying, std::optional<std::uint64_t> active) {
  // The active pane wins only when it qualifies; otherwise a lone qualifier is chosen, and two or
  // more qualifiers without the active one give none, so the key does nothing.
  if (active && std::find(qualifying.begin(), qualifying.end(), *active) != qualifying.end()) return *active;
  if (qualifying.size() == 1) return qualifying.front();
  return std::nullopt;
}

DocumentWindow* document_window(App& app, platform::WindowId id) {
  auto found = app.windows.find(id);
  return found == app.windows.end() ? nullptr : &found->second;
}

// A Ctrl chord's character: the key's unshifted character in the layout (no text comes).
std::optional<char32_t> chord_character(SDL_Keycode key) {
  // Character keys have their unshifted character as their SDL keycode, while keys without a
  // character carry the scancode mask bit; only keycodes below 0x80 without that bit give a
  // character.
  if (key <= 0 || key >= 0x80 || (key & SDLK_SCANCODE_MASK) != 0) return std::nullopt;
  return static_cast<char32_t>(key);
}

void offer_shortcut(App& app, platform::WindowId id, Action action) {
  // Undo and Redo are left to a focused text field, so the document's history is not touched while
  // the user edits text.
  if (route_edit_keys_to_text_field(app, id, action)) return;
  push_action(app, id, std::move(action));
}

}  // namespace

// An id that no window has falls through to the document kind.
int window_kind_of(const App& app, platform::WindowId id) {
  if (is_media_window(app, id)) return kWindowKindMedia;
  if (is_settings_window(app, id)) return kWindowKindSettings;
  return kWindowKindDocument;
}

KeyContext key_context(const App& app, const DocumentWindow& window) {
  KeyContext context;
  context.text_field_focused = window.gui && window.gui->wants_text_input();
  context.timeline_visibility = window.timeline.visibility;
  // Without a document the context keeps a null timeline, playhead 0 and no target panes, so
  // document keys find nothing to act on.
  if (!app.document) return context;
  const OpenDocument& document = *app.document;
  context.timeline = &document.model.timeline;
  context.playhead = document.clock.now();
  // What each group's newest picture is drawn from: the keys judge by what is on screen and
  // never read the files.
  std::vector<present::KeyTargetSource> sources;
  for (const PlaybackSession& session : document.sessions) {
    sources.push_back({session.key, session_projection_source(session)});
  }
  const std::vector<present::PaneEntry> leaves = window.layout.leaves();
  const auto targets = [&](present::KeyTargetKind kind) {
    return present::filter_key_target_panes(leaves, kind, sources);
  };
  const std::vector<PaneId> fit = targets(present::KeyTargetKind::Fit);
  const std::vector<PaneId> maps = targets(present::KeyTargetKind::MapZoom);
  const std::vector<PaneId> rotations = targets(present::KeyTargetKind::Rotation);
  // The fit target carries the pane's current fit so that Z can toggle it; a pane with no stored
  // fit counts as Fit.
  if (const auto pane = target_among(fit, window.active_pane)) {
    context.fit_pane = FitTarget{*pane, window.layout.fit_of(*pane).value_or(present::PaneFit::Fit)};
  }
  context.map_pane = target_among(maps, window.active_pane);
  context.rotation_pane = target_among(rotations, window.active_pane);
  return context;
}

void handle_window_keys(App& app, platform::WindowId id, const KeyPress& press) {
  DocumentWindow* window = document_window(app, id);
  if (window == nullptr) return;
  if (std::optional<Action> action = single_key_action(press, key_context(app, *window))) {
    push_action(app, id, std::move(*action));
  }
}

void handle_window_key_down(App& app, platform::WindowId id, const platform::KeyboardInput& key) {
  DocumentWindow* window = document_window(app, id);
  if (window == nullptr) return;
  // A new key-down discards a typing key whose text never came, so its repeat flag and modifiers
  // are not applied to later text.
  window->typing_key.reset();
  const std::uint16_t held = modifier_set(window->modifiers);
  KeyPress press;
  press.named = named_key(key.key);
  press.physical = key.scancode;
  press.repeat = key.repeat;
  press.modifiers = held;
  // A Ctrl chord that maps to a shortcut is taken here and stops. One without a shortcut, or a key
  // with no chord character, goes on to the single-key rules.
  if ((held & KMOD_CTRL) != 0) {
    if (const auto typed = chord_character(key.key)) {
      if (auto action = action_for_shortcut(*typed, held, app.state.recent)) {
        offer_shortcut(app, id, std::move(*action));
        return;
      }
    }
  } else if (press.named == NamedKey::None && !(key.scancode == SDL_SCANCODE_C && held == KMOD_ALT)) {
    // A character key: its text follows.
    window->typing_key = TypingKey{key.repeat, held};
    return;
  }
  handle_window_keys(app, id, press);
}

void handle_window_text(App& app, platform::WindowId id, const std::string& text) {
  DocumentWindow* window = document_window(app, id);
  if (window == nullptr || text.empty()) return;
  // Text without a recorded key-down, such as a commit from an input method, is judged as not
  // repeated and with the window's current modifiers.
  const TypingKey typing = window->typing_key.value_or(TypingKey{false, modifier_set(window->modifiers)});
  window->typing_key.reset();
  // With Ctrl held the chord was judged at its key-down already.
  if ((typing.modifiers & KMOD_CTRL) != 0) return;
  KeyPress press;
  press.text = text;
  press.repeat = typing.repeat;
  press.modifiers = typing.modifiers;
  handle_window_keys(app, id, press);
}

std::optional<Action> typed_shortcut_action(int kind, char32_t typed, std::uint16_t modifiers,
                                            const std::vector<std::string>& recent) {
  std::optional<Action> action = action_for_shortcut(typed, modifiers, recent);
  if (!action) return std::nullopt;
  const bool settings_refuses = std::holds_alternative<action::Save>(*action) ||
                                std::holds_alternative<action::SaveAs>(*action) ||
                                std::holds_alternative<action::BeginComment>(*action) ||
                                std::holds_alternative<action::Undo>(*action) ||
                                std::holds_alternative<action::Redo>(*action);
  // Kind 2 (the settings window) refuses Save, SaveAs, BeginComment, Undo and Redo. Every kind
  // other than 0 refuses SetPlaybackRate, so a rate shortcut typed in a media window gives none.
  if (kind == 2 && settings_refuses) return std::nullopt;
  if (kind != 0 && std::holds_alternative<action::SetPlaybackRate>(*action)) return std::nullopt;
  return action;
}

void handle_typed_shortcut(App& app, platform::WindowId id, int kind, char32_t typed, std::uint16_t modifiers) {
  std::optional<Action> action = typed_shortcut_action(kind, typed, modifiers, app.state.recent);
  // An edit key taken by a text field is not queued as well.
  if (!action || route_edit_keys_to_text_field(app, id, *action)) return;
  queue_command_for_focused_window(app, std::move(*action));
}

void handle_typed_chord(App& app, platform::WindowId id, int kind, SDL_Keycode key, std::uint16_t modifiers) {
  const std::uint16_t held = modifier_set(modifiers);
  // Chords without Ctrl are ignored in these windows.
  if ((held & KMOD_CTRL) == 0) return;
  if (const auto typed = chord_character(key)) handle_typed_shortcut(app, id, kind, *typed, held);
}

bool route_edit_keys_to_text_field(const App& app, platform::WindowId id, const Action& action) {
  // Only Undo and Redo have key events to replay; every other action returns false here.
  if (!edit_command_key_events(action)) return false;
  // The media window is asked before the document windows are searched.
  if (media_window_wants_text_input(app, id)) return true;
  const auto found = app.windows.find(id);
  // The settings window is never asked.
  return found != app.windows.end() && found->second.gui && found->second.gui->wants_text_input();
}

std::optional<std::vector<platform::GuiInputEvent>> edit_command_key_events(const Action& action) {
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
  if (std::holds_alternative<action::Undo>(action)) key = SDL_SCANCODE_Z;
  if (std::holds_alternative<action::Redo>(action)) key = SDL_SCANCODE_Y;
  if (key == SDL_SCANCODE_UNKNOWN) return std::nullopt;
  // Ctrl is set as the modifier, the key is pressed and released with Ctrl, and then the modifiers
  // are cleared so that Ctrl does not stay held in the GUI.
  return std::vector<platform::GuiInputEvent>{
      platform::ModifiersSet{KMOD_LCTRL},
      platform::KeyChanged{key, true, KMOD_LCTRL},
      platform::KeyChanged{key, false, KMOD_LCTRL},
      platform::ModifiersSet{0},
  };
}

void queue_command_for_focused_window(App& app, Action action) {
  const bool to_focused = std::holds_alternative<action::OpenDocument>(action) ||
                          std::holds_alternative<action::ToggleFullscreen>(action) ||
                          std::holds_alternative<action::MinimizeWindow>(action);
  if (to_focused) {
    // A focused media window comes first, then the focused settings window, then the focused
    // window from bookkeeping. With no focused window the action is kept as an app-wide pending
    // action.
    const auto media = std::find_if(app.media_windows.begin(), app.media_windows.end(),
                                    [](const MediaWindow& window) { return window.window->has_focus(); });
    if (media != app.media_windows.end()) {
      push_action(app, media->id(), std::move(action));
    } else if (app.settings_window && app.settings_window->window->has_focus()) {
      push_action(app, app.settings_window->window->id(), std::move(action));
    } else if (const auto target = focused_window(app)) {
      push_action(app, *target, std::move(action));
    } else {
      app.pending_actions.push_back({AppTarget{}, std::move(action)});
    }
    return;
  }
  // All other actions go to the document window queue.
  queue_command_for_document_window(app, std::move(action));
}

}  // namespace tavio
