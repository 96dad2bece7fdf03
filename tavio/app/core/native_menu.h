#pragma once
// The menu bar every document window carries (File, Edit, Playback, View, Window, Help), and
// the handles to the items the application keeps current: Save and Save As follow the document,
// Undo and Redo name what they would undo, the Rate and Overlay Size marks follow the current
// values, Open Recent follows the recent documents, and whole menus grey out for the kind of
// window that has the focus.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "present/app_settings.h"
#include "tavio/app/core/menu_layer.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

enum class WindowKind { Document = 0, Media = 1, Settings = 2 };

struct RateItem {
  double rate = 1;
  MenuHandle item;
};

struct OverlayScaleItem {
  present::OverlayScale scale;
  MenuHandle item;
};

// A text field of a window's GUI, by the toolkit's ids of the field and of the panel it is in.
struct TextFieldRef {
  std::uint32_t field = 0;
  std::uint32_t panel = 0;
};

// What the bar remembers of one window it is attached to.
struct MenuBarWindow {
  // A menu of the bar was open in the last pass.
  bool menu_open = false;
  // The text field that had the keyboard when a menu of the bar was last opened: Undo and Redo
  // chosen from that menu are meant for it.
  std::optional<TextFieldRef> text_field_at_open;
  // A field to give the keyboard back to at the start of the next pass.
  std::optional<TextFieldRef> refocus;
  // The title (left, top, right, bottom in GUI points) of the menu that the pointer opened by
  // passing onto it from another open menu, while the pointer stays on it.
  std::optional<std::array<float, 4>> hover_opened_title;
};

struct NativeMenu {
  std::vector<RateItem> rate_items;
  std::vector<OverlayScaleItem> overlay_items;
  // The View items only a document window can use: "Reset Overlay Positions" and the three
  // timeline items.
  std::vector<MenuHandle> document_items;
  MenuHandle menu_bar;
  MenuHandle open_recent;
  MenuHandle playback_menu;
  MenuHandle edit_menu;
  MenuHandle save_item;
  MenuHandle save_as_item;
  MenuHandle undo_item;
  MenuHandle redo_item;
  MenuHandle updates_item;
  bool save_allowed = false;
  bool save_as_allowed = false;
  bool save_focus = true;
  // The windows that draw the bar.
  std::map<platform::WindowId, MenuBarWindow> windows;

  void attach(platform::WindowId window);
  void detach(platform::WindowId window);
  // The bar's record of a window, when the window has the bar.
  MenuBarWindow* attached(platform::WindowId window);

  void set_undo_redo_texts(std::optional<std::string_view> undo_label, std::optional<std::string_view> redo_label);
  void set_save_enabled(bool save, bool save_as);
  void set_focus_state(WindowKind kind);
  void check_rate(double rate);
  void check_overlay_scale(const present::OverlayScale& scale);
};

// The whole bar with its build-time states: Save, Save As, Undo and Redo disabled, 1× and
// "Match the Pane Size" marked, Open Recent holding "(No Recent Documents)".
NativeMenu build_native_menu();

// Replaces Open Recent's contents: one item "recent.N" per path (N its position in the list,
// the path as text, invalid UTF-8 shown as U+FFFD), else the disabled "(No Recent Documents)".
void rebuild_open_recent_menu(NativeMenu& menu, const std::vector<std::string>& recent);

// The item lists the build uses: the Rate check items, the Overlay Size check items (auto
// first) and the three timeline items.
std::vector<RateItem> rate_menu_items();
std::vector<OverlayScaleItem> overlay_scale_menu_items();
std::vector<MenuHandle> timeline_menu_items();

}  // namespace tavio
