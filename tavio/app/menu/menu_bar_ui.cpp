#include "tavio/app/menu/menu_bar_ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <utility>

#include "tavio/app/widgets/control_places.h"

namespace tavio {
namespace {

void request_close(platform::WindowId window_id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = window_id;
  SDL_PushEvent(&event);
}

// Draws one entry; true for a submenu that is open.
bool draw_entry(MenuEntry& entry, platform::WindowId window_id, SDL_Window* window) {
  const std::string label = label_without_mnemonics(entry.text);
  switch (entry.kind) {
    case MenuEntryKind::Separator: ImGui::Separator(); return false;
    case MenuEntryKind::Submenu: {
      if (!ImGui::BeginMenu(label.c_str(), entry.enabled)) {
        // Only a closed menu's item is the last one drawn here; an open one's is its popup.
        record_control("menu:" + label);
        return false;
      }
      // Entries may be replaced while the menu is drawn (none are today); hold them.
      const std::vector<MenuHandle> entries = entry.entries;
      for (const MenuHandle& child : entries) draw_entry(*child, window_id, window);
      ImGui::EndMenu();
      return true;
    }
    case MenuEntryKind::CloseWindow: {
      const bool clicked = ImGui::MenuItem(label.c_str(), nullptr, false, entry.enabled);
      record_control("menu-item:" + label);
      if (clicked) request_close(window_id);
      return false;
    }
    case MenuEntryKind::Maximize: {
      const bool clicked = ImGui::MenuItem(label.c_str(), nullptr, false, entry.enabled);
      record_control("menu-item:" + label);
      if (clicked && window != nullptr) SDL_MaximizeWindow(window);
      return false;
    }
    case MenuEntryKind::Item:
    case MenuEntryKind::CheckItem: {
      const std::string shortcut = entry.accelerator ? accelerator_text(*entry.accelerator) : std::string();
      const bool clicked =
          ImGui::MenuItem(label.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), entry.marked, entry.enabled);
      record_control("menu-item:" + label);
      if (clicked) click_menu_entry(entry);
      return false;
    }
  }
  return false;
}

// Gives the keyboard back to a text field the way a click on it would, keeping its edit state
// (and so its undo steps) when the field still owns it.
void refocus_text_field(const TextFieldRef& field) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* panel = ImGui::FindWindowByID(field.panel);
  if (panel == nullptr || g.InputTextState.ID != field.field) return;
  ImGui::FocusWindow(panel);
  ImGui::SetActiveID(field.field, panel);
  ImGui::SetFocusID(field.field, panel);
}

}  // namespace

void draw_menu_bar(NativeMenu& menu, platform::WindowId window_id, SDL_Window* window) {
  MenuBarWindow* state = menu.attached(window_id);
  if (state == nullptr) return;
  if (const auto field = std::exchange(state->refocus, std::nullopt)) refocus_text_field(*field);

  // Before the bar takes the pointer: the text field that has the keyboard, if one has.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  std::optional<TextFieldRef> text_field;
  if (ImGui::GetIO().WantTextInput && g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID &&
      g.ActiveIdWindow != nullptr) {
    text_field = TextFieldRef{g.ActiveId, g.ActiveIdWindow->ID};
  }

  bool open = false;
  // Edge to edge, without the frame of a window.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const bool bar = ImGui::BeginMainMenuBar();
  ImGui::PopStyleVar();
  if (bar) {
    const std::vector<MenuHandle> menus = menu.menu_bar->entries;
    for (const MenuHandle& entry : menus) open = draw_entry(*entry, window_id, window) || open;
    // The bar's empty end, right of its titles: a click there closes an open menu and does
    // nothing else.
    const ImVec2 end = ImGui::GetCursorScreenPos();
    const ImVec2 bar_max(ImGui::GetWindowPos().x + ImGui::GetWindowWidth(),
                         ImGui::GetWindowPos().y + ImGui::GetWindowHeight());
    if (bar_max.x > end.x) record_control_rect("menu-bar-end", ImVec2(end.x, ImGui::GetWindowPos().y), bar_max);
    ImGui::EndMainMenuBar();
  }
  if (open && !state->menu_open) state->text_field_at_open = text_field;
  state->menu_open = open;
}

}  // namespace tavio
