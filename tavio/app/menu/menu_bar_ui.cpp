#include "tavio/app/menu/menu_bar_ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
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

// A menu item, reported under its label; true when it was clicked.
bool reported_item(const std::string& label, const char* shortcut, bool marked, bool enabled) {
  const bool clicked = ImGui::MenuItem(label.c_str(), shortcut, marked, enabled);
  record_control("menu-item:" + label);
  return clicked;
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
    case MenuEntryKind::CloseWindow:
      if (reported_item(label, nullptr, false, entry.enabled)) request_close(window_id);
      return false;
    case MenuEntryKind::Maximize:
      if (reported_item(label, nullptr, false, entry.enabled) && window != nullptr) SDL_MaximizeWindow(window);
      return false;
    case MenuEntryKind::Item:
    case MenuEntryKind::CheckItem: {
      const std::string shortcut = entry.accelerator ? accelerator_text(*entry.accelerator) : std::string();
      if (reported_item(label, shortcut.empty() ? nullptr : shortcut.c_str(), entry.marked, entry.enabled)) {
        click_menu_entry(entry);
      }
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

// The bar's window once a pass has drawn it.
ImGuiWindow* bar_window() { return ImGui::FindWindowByName("##MainMenuBar"); }

// A click on the bar while a popup of the window is open (a pane's menu, a list) is meant for
// the bar, as on the desktop's own bars: the popup closes first, so that the click opens the
// menu it lands on instead of only closing the popup. The bar's own menus switch by
// themselves, and a modal panel keeps the bar out of reach.
void close_popups_under_bar_click(const ImGuiWindow* bar) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (bar == nullptr || g.OpenPopupStack.empty() || !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
  if (g.HoveredWindow == nullptr || g.HoveredWindow->RootWindow != bar) return;
  for (const ImGuiPopupData& popup : g.OpenPopupStack) {
    if (popup.Window == nullptr || (popup.Window->Flags & ImGuiWindowFlags_Modal) != 0) return;
  }
  const ImGuiWindow* first = g.OpenPopupStack.front().Window;
  if (first->ParentWindow != nullptr && first->ParentWindow->RootWindow == bar) return;
  ImGui::ClosePopupToLevel(0, true);
}

// A menu that the pointer opened by passing onto its title from another open menu stays open
// when its title is then clicked (the toolkit would take the click as "close it again"): the
// click is spent.
void keep_hover_opened_menu(MenuBarWindow& state) {
  if (!state.hover_opened_title) return;
  ImGuiIO& io = ImGui::GetIO();
  // (The pass that opened it may have drawn no menu: the one it replaced was after it.)
  const std::array<float, 4>& title = *state.hover_opened_title;
  if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) ||
      !ImRect(title[0], title[1], title[2], title[3]).Contains(io.MousePos)) {
    state.hover_opened_title.reset();
    return;
  }
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
  // A button that did not go down in this pass reads as not clicked.
  io.MouseClicked[ImGuiMouseButton_Left] = false;
  io.MouseDownDuration[ImGuiMouseButton_Left] = 1e-4f;
  state.hover_opened_title.reset();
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

  close_popups_under_bar_click(bar_window());
  keep_hover_opened_menu(*state);
  const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);

  bool open = false;
  // Edge to edge, without the frame of a window.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const bool bar = ImGui::BeginMainMenuBar();
  ImGui::PopStyleVar();
  if (bar) {
    const std::vector<MenuHandle> menus = menu.menu_bar->entries;
    for (const MenuHandle& entry : menus) {
      if (draw_entry(*entry, window_id, window)) {
        open = true;
      } else if (entry->kind == MenuEntryKind::Submenu && !clicked &&
                 ImGui::IsPopupOpen(label_without_mnemonics(entry->text).c_str())) {
        // Opened in this pass by the pointer passing onto its title from the menu open before.
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        state->hover_opened_title = std::array<float, 4>{min.x, min.y, max.x, max.y};
      }
    }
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
