/*
 * Builds the menu bar's tree of submenus and items through the menu layer's factories, and keeps
 * in NativeMenu the handles of the items whose text, enabled state or mark changes later.
 * build_native_menu calls one builder per top-level menu. Each builder stores its handles into the
 * NativeMenu it is given before the bar is put together, and the later setters change those same
 * entries in place. Save and Save As depend on two inputs set by separate calls: set_save_enabled
 * says what the document allows, and set_focus_state says which kind of window has the focus.
 * Either call therefore recomputes both items from the stored flags.
 */
#include "tavio/app/core/native_menu.h"

#include <cmath>
#include <utility>

#include "base/number_text.h"
#include "base/utf8.h"
#include "tavio/app/core/menu_ids.h"
#include "tavio/app/core/shortcuts.h"
#include "tavio/state/app_state.h"

namespace tavio {
namespace {

// Factors are written as the number followed by "×".
std::string factor_text(double value) { return base::plain_number(value) + "×"; }

// The shortcut is looked up by the id before the id is moved into the item; an id with no
// accelerator gets an item without one.
MenuHandle item(std::string id, std::string text, bool enabled = true) {
  std::optional<Accelerator> accelerator = accelerator_for_menu_id(id);
  return make_menu_item(std::move(id), std::move(text), enabled, accelerator);
}

// Save and Save As start disabled until set_save_enabled says otherwise. Open Recent is created
// empty here and filled by build_native_menu's rebuild call.
MenuHandle file_menu(NativeMenu& menu) {
  MenuHandle file = make_submenu("&File", true);
  menu.open_recent = make_submenu("Open Recent", true);
  menu.save_item = item("file.save", "Save", false);
  menu.save_as_item = item("file.save_as", "Save As…", false);
  append_entries(*file, {item("file.open", "Open…"), menu.open_recent, make_separator(), menu.save_item,
                         menu.save_as_item, make_separator(), make_close_window_item("Close Window")});
  append_entries(*file, {make_separator(), item("app.settings", "Settings"), make_separator(), item("app.quit", "E&xit")});
  return file;
}

MenuHandle edit_menu(NativeMenu& menu) {
  // The Edit and Playback submenus themselves are kept, because set_focus_state enables or greys
  // out whole menus by window kind.
  menu.edit_menu = make_submenu("&Edit", true);
  // Undo and Redo start disabled and show only the bare word; set_undo_redo_texts later adds the
  // step label and the enabled state.
  menu.undo_item = item("edit.undo", "Undo", false);
  menu.redo_item = item("edit.redo", "Redo", false);
  append_entries(*menu.edit_menu, {menu.undo_item, menu.redo_item, make_separator(),
                                   item("edit.add_comment", "Add Comment…"), item("edit.media", "Media…")});
  return menu.edit_menu;
}

MenuHandle playback_menu(NativeMenu& menu) {
  menu.playback_menu = make_submenu("&Playback", true);
  MenuHandle rate = make_submenu("Rate", true);
  // The rate items are kept so that check_rate can move the mark; the submenu is given the same
  // handles in the same order.
  menu.rate_items = rate_menu_items();
  std::vector<MenuHandle> rates;
  for (const RateItem& entry : menu.rate_items) rates.push_back(entry.item);
  append_entries(*rate, std::move(rates));
  // The arrows name the keys of a document window; the items themselves carry no shortcut.
  const std::string ctrl = "Ctrl+";
  append_entries(*menu.playback_menu,
                 {item("pb.playpause", "Play / Pause"), make_separator(), item("pb.stepback", "Step Back 1 s (←)"),
                  item("pb.stepfwd", "Step Forward 1 s (→)"), item("pb.skipback", "Back 10 s (" + ctrl + "←)"),
                  item("pb.skipfwd", "Forward 10 s (" + ctrl + "→)"), make_separator(), rate});
  return menu.playback_menu;
}

MenuHandle view_menu(NativeMenu& menu) {
  MenuHandle view = make_submenu("&View", true);
  const std::vector<MenuHandle> timeline = timeline_menu_items();
  MenuHandle reset = item("view.reset_overlays", "Reset Overlay Positions");
  MenuHandle overlay_size = make_submenu("Overlay Size", true);
  menu.overlay_items = overlay_scale_menu_items();
  for (std::size_t i = 0; i < menu.overlay_items.size(); ++i) {
    // Index 0 is the automatic item, so one separator falls between it and the fixed factors.
    if (i == 1) append_entry(*overlay_size, make_separator());
    append_entry(*overlay_size, menu.overlay_items[i].item);
  }
  std::vector<MenuHandle> entries = timeline;
  entries.push_back(reset);
  entries.push_back(overlay_size);
  // Full Screen has a fixed F11 accelerator instead of one looked up by id, and it stays enabled
  // for every window kind.
  entries.push_back(make_menu_item("view.fullscreen", "Full Screen", true, Accelerator{0, SDL_SCANCODE_F11}));
  append_entries(*view, std::move(entries));
  // Only the reset and timeline items follow the window kind; Overlay Size and Full Screen are
  // left out of this list and so never grey out.
  menu.document_items = {reset};
  menu.document_items.insert(menu.document_items.end(), timeline.begin(), timeline.end());
  return view;
}

MenuHandle window_menu() {
  MenuHandle window = make_submenu("&Window", true);
  append_entries(*window, {item("window.new_window", "New Window"), make_separator(),
                           item("window.minimize", "&Minimize"), make_maximize_item()});
  return window;
}

MenuHandle help_menu(NativeMenu& menu) {
  MenuHandle help = make_submenu("&Help", true);
  menu.updates_item = item("help.updates", "Check for Updates…");
  append_entries(*help, {item("help.about", "About Orvan Tavio"), menu.updates_item});
  return help;
}

}  // namespace

std::vector<RateItem> rate_menu_items() {
  std::vector<RateItem> items;
  for (const NumberText& rate : PLAYBACK_RATES) {
    // Every rate except 1 gets a label and an id built from the same plain_number text, so each id
    // names the rate it sets. Only the 1 item starts marked.
    const std::string text = rate.value == 1 ? "1× (Normal)" : factor_text(rate.value);
    std::string id = "pb.rate." + base::plain_number(rate.value);
    const std::optional<Accelerator> accelerator = accelerator_for_menu_id(id);
    items.push_back({rate.value, make_check_item(std::move(id), text, true, rate.value == 1, accelerator)});
  }
  return items;
}

std::vector<OverlayScaleItem> overlay_scale_menu_items() {
  std::vector<OverlayScaleItem> items;
  // The automatic item comes first and starts marked. Each fixed factor after it starts unmarked,
  // and its id and label are built from the float factor.
  items.push_back({present::OverlayScale::automatic(),
                   make_check_item("view.overlay.auto", "Match the Pane Size", true, true, std::nullopt)});
  for (const NumberText& scale : OVERLAY_SCALES) {
    const float factor = static_cast<float>(scale.value);
    items.push_back({present::OverlayScale::fixed(factor),
                     make_check_item("view.overlay." + base::plain_number(factor), factor_text(factor), true, false,
                                     std::nullopt)});
  }
  return items;
}

std::vector<MenuHandle> timeline_menu_items() {
  struct State {
    TimelineVisibility visibility;
    const char* shown;
  };
  static constexpr State kStates[] = {{TimelineVisibility::Full, "Full"},
                                      {TimelineVisibility::Collapsed, "Collapsed"},
                                      {TimelineVisibility::Hidden, "Hidden"}};
  std::vector<MenuHandle> items;
  for (const State& state : kStates) {
    // The id's word comes from the enum's word table, indexed by the value, while the shown text
    // comes from kStates. The ids therefore follow the enum words, and the labels may differ from
    // them.
    const std::string_view word = present::EnumWords<TimelineVisibility>::words[static_cast<std::size_t>(state.visibility)];
    items.push_back(item("view.timeline." + std::string(word), std::string("Timeline: ") + state.shown));
  }
  return items;
}

NativeMenu build_native_menu() {
  NativeMenu menu;
  menu.menu_bar = make_root_menu();
  MenuHandle file = file_menu(menu);
  MenuHandle edit = edit_menu(menu);
  MenuHandle playback = playback_menu(menu);
  MenuHandle view = view_menu(menu);
  MenuHandle window = window_menu();
  MenuHandle help = help_menu(menu);
  append_entries(*menu.menu_bar, {file, edit, playback, view, window, help});
  // This runs after the builders so that open_recent is set, and it gives the bar its placeholder
  // item.
  rebuild_open_recent_menu(menu, {});
  return menu;
}

void rebuild_open_recent_menu(NativeMenu& menu, const std::vector<std::string>& recent) {
  // Clearing first makes every call replace the list instead of adding to it.
  remove_all_entries(*menu.open_recent);
  if (recent.empty()) {
    append_entry(*menu.open_recent, make_menu_item("recent.none", "(No Recent Documents)", false, std::nullopt));
    return;
  }
  std::vector<MenuHandle> items;
  items.reserve(recent.size());
  for (std::size_t n = 0; n < recent.size(); ++n) {
    // The id carries the path's position, not the path itself, so it only means the right path
    // against the same recent list; the menu click handling passes that list to turn the id back
    // into an action.
    items.push_back(make_menu_item("recent." + std::to_string(n), base::utf8_lossy(recent[n]), true, std::nullopt));
  }
  append_entries(*menu.open_recent, std::move(items));
}

// try_emplace keeps the existing record when a window is attached twice; detaching an unknown id
// does nothing.
void NativeMenu::attach(platform::WindowId window) { windows.try_emplace(window); }

void NativeMenu::detach(platform::WindowId window) { windows.erase(window); }

// The pointer is into the map and stays valid until that window is detached.
MenuBarWindow* NativeMenu::attached(platform::WindowId window) {
  const auto found = windows.find(window);
  return found == windows.end() ? nullptr : &found->second;
}

void NativeMenu::set_undo_redo_texts(std::optional<std::string_view> undo_label,
                                     std::optional<std::string_view> redo_label) {
  // With no label the item is disabled and shows the word alone; a label "x" gives "Undo x" and
  // enables the item.
  const auto set = [](MenuEntry& entry, std::string_view word, std::optional<std::string_view> label) {
    entry.enabled = label.has_value();
    entry.text = label ? std::string(word) + " " + std::string(*label) : std::string(word);
  };
  set(*undo_item, "Undo", undo_label);
  set(*redo_item, "Redo", redo_label);
}

void NativeMenu::set_save_enabled(bool save, bool save_as) {
  save_allowed = save;
  save_as_allowed = save_as;
  // Both flags must hold. For example, when the document allows Save but a Settings window has the
  // focus, Save stays disabled until the focus moves.
  save_item->enabled = save_focus && save_allowed;
  save_as_item->enabled = save_focus && save_as_allowed;
}

void NativeMenu::set_focus_state(WindowKind kind) {
  // Playback is only for document windows, and Edit is off only for Settings, so a media window
  // keeps Edit.
  playback_menu->enabled = kind == WindowKind::Document;
  edit_menu->enabled = kind != WindowKind::Settings;
  for (const MenuHandle& entry : document_items) entry->enabled = kind == WindowKind::Document;
  save_focus = kind != WindowKind::Settings;
  save_item->enabled = save_focus && save_allowed;
  save_as_item->enabled = save_focus && save_as_allowed;
}

void NativeMenu::check_rate(double rate) {
  // A rate that is not a number is within 1e-6 of nothing, so every mark clears.
  for (const RateItem& entry : rate_items) entry.item->marked = std::abs(entry.rate - rate) < 1e-6;
}

void NativeMenu::check_overlay_scale(const present::OverlayScale& scale) {
  // Scales are compared exactly; a scale that matches no item leaves every mark cleared.
  for (const OverlayScaleItem& entry : overlay_items) entry.item->marked = entry.scale == scale;
}

}  // namespace tavio
