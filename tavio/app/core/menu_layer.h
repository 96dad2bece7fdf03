#pragma once
// The menu-bar layer: menus, submenus, plain and check items with text ids, separators and the
// two items that act on the window holding the bar (close it, maximise it). Items are shared
// handles, so whoever keeps one can enable, mark or re-text it later; every window with the bar
// attached draws the same tree. A click is not acted on where it happens: the clicked item's id
// joins a process-wide list that the application drains once per event-loop turn.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

namespace tavio {

// A key combination shown beside an item: the modifiers (KMOD_CTRL, KMOD_SHIFT, KMOD_ALT,
// KMOD_GUI bits, any side) and the physical key.
struct Accelerator {
  std::uint16_t modifiers = 0;
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;

  bool operator==(const Accelerator&) const = default;
};

// "Ctrl+O", "Ctrl+Shift+S", "Ctrl+,", "F11".
std::string accelerator_text(const Accelerator& accelerator);

enum class MenuEntryKind { Submenu, Item, CheckItem, Separator, CloseWindow, Maximize };

struct MenuEntry {
  MenuEntryKind kind = MenuEntryKind::Item;
  std::string id;  // empty for submenus, separators and the two window items
  std::string text;
  std::optional<Accelerator> accelerator;
  bool enabled = true;
  bool marked = false;  // check items only
  std::vector<std::shared_ptr<MenuEntry>> entries;  // a submenu's (or the root's) contents
};

using MenuHandle = std::shared_ptr<MenuEntry>;

MenuHandle make_root_menu();
MenuHandle make_submenu(std::string text, bool enabled);
MenuHandle make_menu_item(std::string id, std::string text, bool enabled, std::optional<Accelerator> accelerator);
MenuHandle make_check_item(std::string id, std::string text, bool enabled, bool marked,
                           std::optional<Accelerator> accelerator);
MenuHandle make_separator();
MenuHandle make_close_window_item(std::string text);
// The maximize item with the layer's own text, "Maximize".
MenuHandle make_maximize_item();

void append_entries(MenuEntry& menu, std::vector<MenuHandle> entries);
void append_entry(MenuEntry& menu, MenuHandle entry);
// Empties the menu at once.
void remove_all_entries(MenuEntry& menu);

// A label as the GUI draws it: the "&" marks of mnemonic letters removed ("&&" stays one "&").
std::string label_without_mnemonics(std::string_view text);

// The process-wide list of clicked ids. A click on a check item flips its mark first.
void click_menu_entry(MenuEntry& entry);
// Every id clicked since the last drain, in click order; empty when none was.
std::vector<std::string> drain_menu_event_ids();

}  // namespace tavio
