#include "tavio/app/core/menu_sync.h"

#include "datasource/edit/document_edit.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/save_permissions.h"
#include "tavio/app/core/key_routing.h"
#include "tavio/app/core/menu_ids.h"
#include "tavio/app/core/menu_layer.h"

namespace tavio {
namespace {

// The window whose bar a menu choice came from: a focused media window, else the last focused
// document window; its GUI and repaint flag.
struct BarWindow {
  platform::WindowId id = 0;
  platform::GuiWindow* gui = nullptr;
  bool* needs_repaint = nullptr;
};
std::optional<BarWindow> menu_choice_window(App& app) {
  for (MediaWindow& window : app.media_windows) {
    if (window.window->has_focus()) return BarWindow{window.id(), window.gui.get(), &window.needs_repaint};
  }
  if (!app.last_focused_window) return std::nullopt;
  const auto window = app.windows.find(*app.last_focused_window);
  if (window == app.windows.end() || !window->second.gui) return std::nullopt;
  return BarWindow{window->first, window->second.gui.get(), &window->second.needs_repaint};
}

// Undo or Redo chosen from the bar of the window a text field had the keyboard in when the
// menu opened: the field gets the keyboard back and the edit as its keys.
bool deliver_to_text_field(App& app, const Action& action) {
  std::optional<std::vector<platform::GuiInputEvent>> keys = edit_command_key_events(action);
  if (!keys || !app.native_menu) return false;
  const std::optional<BarWindow> window = menu_choice_window(app);
  if (!window) return false;
  MenuBarWindow* bar = app.native_menu->attached(window->id);
  if (bar == nullptr || !bar->text_field_at_open) return false;
  bar->refocus = std::exchange(bar->text_field_at_open, std::nullopt);
  // A field takes no keys in the pass it gets the keyboard back in: a release of the edit's
  // key (up already) fills that pass, and the chord follows in the next ones.
  const auto* chord_key = std::get_if<platform::KeyChanged>(&(*keys)[1]);
  platform::GuiWindow& gui = *window->gui;
  gui.queue_input(platform::KeyChanged{chord_key->scancode, false, 0});
  for (const platform::GuiInputEvent& key : *keys) gui.queue_input(key);
  *window->needs_repaint = true;
  return true;
}

}  // namespace

std::pair<std::optional<std::string>, std::optional<std::string>> undo_redo_labels(
    const std::optional<OpenDocument>& document) {
  if (!document) return {};
  const UndoHistory& history = document->history;
  std::pair<std::optional<std::string>, std::optional<std::string>> labels;
  if (const datasource::HistoryEntry* step = history.undoable()) labels.first = std::string(datasource::edit_label(step->redo));
  if (const datasource::HistoryEntry* step = history.redoable()) labels.second = std::string(datasource::edit_label(step->redo));
  return labels;
}

void refresh_undo_redo_labels(App& app) {
  if (!app.native_menu) return;
  const auto [undo, redo] = undo_redo_labels(app.document);
  app.native_menu->set_undo_redo_texts(undo, redo);
}

void refresh_save_items(App& app) {
  if (!app.native_menu) return;
  const SavePermissions permissions = save_permissions(app);
  app.native_menu->set_save_enabled(permissions.in_place, permissions.save_as);
}

void refresh_open_recent(App& app) {
  if (app.native_menu) rebuild_open_recent_menu(*app.native_menu, app.state.recent);
}

void mark_menu_rate(App& app, double rate) {
  if (app.native_menu) app.native_menu->check_rate(rate);
}

void mark_menu_overlay_scale(App& app, const present::OverlayScale& scale) {
  if (app.native_menu) app.native_menu->check_overlay_scale(scale);
}

void take_menu_clicks(App& app) {
  for (const std::string& id : drain_menu_event_ids()) {
    std::optional<Action> action = action_for_menu_id(id, app.state.recent);
    if (!action || deliver_to_text_field(app, *action)) continue;
    queue_command_for_focused_window(app, std::move(*action));
  }
}

}  // namespace tavio
