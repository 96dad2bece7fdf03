/*
 * Builds the menu tree from shared entries and records which ids were clicked. Every make_
 * function goes through make_entry with its own kind, id and mark. The append and remove functions
 * edit a menu's child list in place. click_menu_entry and drain_menu_event_ids share one
 * process-wide list guarded by a mutex, so recording and draining may happen on different threads.
 */
#include "tavio/app/core/menu_layer.h"

#include <mutex>
#include <utility>

namespace tavio {
namespace {

struct ClickList {
  std::mutex mutex;
  std::vector<std::string> ids;
};

ClickList& click_list() {
  // A function-local static is built once, on first use, and the language makes that first
  // construction thread-safe.
  static ClickList list;
  return list;
}

MenuHandle make_entry(MenuEntryKind kind, std::string id, std::string text, bool enabled, bool marked,
                      std::optional<Accelerator> accelerator) {
  auto entry = std::make_shared<MenuEntry>();
  entry->kind = kind;
  entry->id = std::move(id);
  entry->text = std::move(text);
  entry->enabled = enabled;
  entry->marked = marked;
  entry->accelerator = accelerator;
  return entry;
}

}  // namespace

std::string accelerator_text(const Accelerator& accelerator) {
  std::string text;
  // Modifiers are written in the fixed order Ctrl, Shift, Alt, Super, whichever bits are set; e.g.
  // Ctrl and Shift with S give "Ctrl+Shift+S".
  if (accelerator.modifiers & KMOD_CTRL) text += "Ctrl+";
  if (accelerator.modifiers & KMOD_SHIFT) text += "Shift+";
  if (accelerator.modifiers & KMOD_ALT) text += "Alt+";
  if (accelerator.modifiers & KMOD_GUI) text += "Super+";
  // The key's name in SDL's own table ("O", "1", ",", "F11"); no video set-up is needed.
  text += SDL_GetScancodeName(accelerator.key);
  return text;
}

// The root is a submenu with neither id nor text.
MenuHandle make_root_menu() { return make_entry(MenuEntryKind::Submenu, {}, {}, true, false, std::nullopt); }

MenuHandle make_submenu(std::string text, bool enabled) {
  return make_entry(MenuEntryKind::Submenu, {}, std::move(text), enabled, false, std::nullopt);
}

MenuHandle make_menu_item(std::string id, std::string text, bool enabled, std::optional<Accelerator> accelerator) {
  return make_entry(MenuEntryKind::Item, std::move(id), std::move(text), enabled, false, accelerator);
}

MenuHandle make_check_item(std::string id, std::string text, bool enabled, bool marked,
                           std::optional<Accelerator> accelerator) {
  return make_entry(MenuEntryKind::CheckItem, std::move(id), std::move(text), enabled, marked, accelerator);
}

MenuHandle make_separator() { return make_entry(MenuEntryKind::Separator, {}, {}, true, false, std::nullopt); }

MenuHandle make_close_window_item(std::string text) {
  return make_entry(MenuEntryKind::CloseWindow, {}, std::move(text), true, false, std::nullopt);
}

MenuHandle make_maximize_item() {
  return make_entry(MenuEntryKind::Maximize, {}, "Maximize", true, false, std::nullopt);
}

void append_entries(MenuEntry& menu, std::vector<MenuHandle> entries) {
  for (MenuHandle& entry : entries) menu.entries.push_back(std::move(entry));
}

void append_entry(MenuEntry& menu, MenuHandle entry) { menu.entries.push_back(std::move(entry)); }

void remove_all_entries(MenuEntry& menu) { menu.entries.clear(); }

std::string label_without_mnemonics(std::string_view text) {
  std::string label;
  label.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // "&&" adds one '&' and skips the second; a lone '&', including one at the end, is dropped.
      // E.g. "Save && &Quit" gives "Save & Quit".
      if (i + 1 < text.size() && text[i + 1] == '&') label += '&', ++i;
      continue;
    }
    label += text[i];
  }
  return label;
}

void click_menu_entry(MenuEntry& entry) {
  // The mark flips even on a check item without an id, which is then not queued.
  if (entry.kind == MenuEntryKind::CheckItem) entry.marked = !entry.marked;
  if (entry.id.empty()) return;
  ClickList& list = click_list();
  const std::lock_guard lock(list.mutex);
  list.ids.push_back(entry.id);
}

std::vector<std::string> drain_menu_event_ids() {
  ClickList& list = click_list();
  const std::lock_guard lock(list.mutex);
  // exchange returns the whole list and leaves it empty under the same lock, so no click is
  // returned twice or lost between reading and clearing.
  return std::exchange(list.ids, {});
}

}  // namespace tavio
