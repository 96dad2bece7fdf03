/*
 * Builds the default menu tree with build_native_menu and checks its structure, ids, shortcut
 * texts and starting states against the id and shortcut tables from menu_ids and shortcuts. It
 * then drives the NativeMenu record's mutators: rebuilding Open Recent, undo and redo texts, save
 * flags against focus kinds, rate and overlay marks, and attaching windows. The helpers flatten a
 * menu's direct children into text lines, find a submenu by its label and collect marked entries.
 * click_menu_entry feeds a queue shared by the whole process, and drain_menu_event_ids empties it,
 * so tests that read it drain it before clicking.
 */
#include "tavio/app/core/native_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tavio/app/core/menu_ids.h"
#include "tavio/app/core/shortcuts.h"

namespace tavio {
namespace {

// One line per entry: "text|id|accelerator|flags", flags "-" for disabled and "*" for marked;
// "---" for a separator, "[text]" for a submenu, "<close>"/"<max>" for the window items.
std::vector<std::string> lines(const MenuEntry& menu) {
  // The disabled flag is appended after the switch for every kind, so a disabled separator or
  // submenu would read "---|-" or "[text]|-", while only plain items can carry the "*" mark.
  std::vector<std::string> out;
  for (const MenuHandle& entry : menu.entries) {
    std::string line;
    switch (entry->kind) {
      case MenuEntryKind::Separator: line = "---"; break;
      case MenuEntryKind::Submenu: line = "[" + entry->text + "]"; break;
      case MenuEntryKind::CloseWindow: line = "<close>" + entry->text; break;
      case MenuEntryKind::Maximize: line = "<max>" + entry->text; break;
      default:
        // An entry without an accelerator still gets the trailing bar, which is why the Exit line
        // ends in "app.quit|" and a marked item without a shortcut shows "||*".
        line = entry->text + "|" + entry->id + "|" + (entry->accelerator ? accelerator_text(*entry->accelerator) : "");
        if (entry->marked) line += "|*";
    }
    if (!entry->enabled) line += "|-";
    out.push_back(line);
  }
  return out;
}

const MenuEntry& submenu(const MenuEntry& menu, const std::string& text) {
  for (const MenuHandle& entry : menu.entries) {
    if (entry->kind == MenuEntryKind::Submenu && entry->text == text) return *entry;
  }
  // A missing submenu records a non-fatal failure and returns a static empty entry, so callers can
  // go on without holding a dangling reference.
  ADD_FAILURE() << "no submenu " << text;
  static const MenuEntry none;
  return none;
}

// Only direct children are searched, so a submenu's own items are never collected from its parent.
std::vector<const MenuEntry*> marked_items(const MenuEntry& menu) {
  std::vector<const MenuEntry*> marked;
  for (const MenuHandle& entry : menu.entries) {
    if (entry->marked) marked.push_back(entry.get());
  }
  return marked;
}

TEST(NativeMenuTest, TheTreeHasItsIdsTextsShortcutsAndBuildStates) {
  // A fresh tree starts with Save and Save As disabled, 1× marked in Rate and "Match the Pane
  // Size" marked in Overlay Size.
  const NativeMenu menu = build_native_menu();
  const MenuEntry& bar = *menu.menu_bar;
  EXPECT_EQ(lines(bar), (std::vector<std::string>{"[&File]", "[&Edit]", "[&Playback]", "[&View]", "[&Window]", "[&Help]"}));
  EXPECT_EQ(lines(submenu(bar, "&File")),
            (std::vector<std::string>{"Open…|file.open|Ctrl+O", "[Open Recent]", "---", "Save|file.save|Ctrl+S|-",
                                      "Save As…|file.save_as|Ctrl+Shift+S|-", "---", "<close>Close Window", "---",
                                      "Settings|app.settings|Ctrl+,", "---", "E&xit|app.quit|"}));
  EXPECT_EQ(lines(submenu(bar, "&Edit")),
            (std::vector<std::string>{"Undo|edit.undo|Ctrl+Z|-", "Redo|edit.redo|Ctrl+Y|-", "---",
                                      "Add Comment…|edit.add_comment|Ctrl+Shift+C", "Media…|edit.media|"}));
  EXPECT_EQ(lines(submenu(bar, "&Playback")),
            (std::vector<std::string>{"Play / Pause|pb.playpause|", "---", "Step Back 1 s (←)|pb.stepback|",
                                      "Step Forward 1 s (→)|pb.stepfwd|", "Back 10 s (Ctrl+←)|pb.skipback|",
                                      "Forward 10 s (Ctrl+→)|pb.skipfwd|", "---", "[Rate]"}));
  EXPECT_EQ(lines(submenu(submenu(bar, "&Playback"), "Rate")),
            (std::vector<std::string>{"0.1×|pb.rate.0.1|", "0.25×|pb.rate.0.25|", "0.5×|pb.rate.0.5|",
                                      "1× (Normal)|pb.rate.1|Ctrl+1|*", "1.25×|pb.rate.1.25|", "1.5×|pb.rate.1.5|",
                                      "2×|pb.rate.2|Ctrl+2", "3×|pb.rate.3|Ctrl+3", "5×|pb.rate.5|",
                                      "10×|pb.rate.10|"}));
  EXPECT_EQ(lines(submenu(bar, "&View")),
            (std::vector<std::string>{"Timeline: Full|view.timeline.full|", "Timeline: Collapsed|view.timeline.collapsed|",
                                      "Timeline: Hidden|view.timeline.hidden|",
                                      "Reset Overlay Positions|view.reset_overlays|", "[Overlay Size]",
                                      "Full Screen|view.fullscreen|F11"}));
  EXPECT_EQ(lines(submenu(submenu(bar, "&View"), "Overlay Size")),
            (std::vector<std::string>{"Match the Pane Size|view.overlay.auto||*", "---", "0.25×|view.overlay.0.25|",
                                      "0.5×|view.overlay.0.5|", "0.75×|view.overlay.0.75|", "1×|view.overlay.1|",
                                      "1.25×|view.overlay.1.25|", "1.5×|view.overlay.1.5|", "2×|view.overlay.2|"}));
  EXPECT_EQ(lines(submenu(bar, "&Window")),
            (std::vector<std::string>{"New Window|window.new_window|Ctrl+Shift+N", "---",
                                      "&Minimize|window.minimize|", "<max>Maximize"}));
  EXPECT_EQ(lines(submenu(bar, "&Help")), (std::vector<std::string>{"About Orvan Tavio|help.about|",
                                                                      "Check for Updates…|help.updates|"}));
  // With no recent documents the submenu holds a single disabled placeholder whose id is
  // recent.none.
  EXPECT_EQ(lines(*menu.open_recent), (std::vector<std::string>{"(No Recent Documents)|recent.none||-"}));
  EXPECT_FALSE(menu.save_allowed);
  EXPECT_FALSE(menu.save_as_allowed);
  // save_focus starts true while save_allowed is false; as SaveFlagsAndFocusKinds shows, an item
  // is enabled only when both hold.
  EXPECT_TRUE(menu.save_focus);
  // The record's handles are the items of the tree.
  ASSERT_EQ(menu.document_items.size(), 4u);
  EXPECT_EQ(menu.document_items[0]->id, "view.reset_overlays");
  EXPECT_EQ(menu.document_items[3]->id, "view.timeline.hidden");
  EXPECT_EQ(menu.updates_item->id, "help.updates");
  // Comparing addresses shows the record's handle points at the very entry inside the bar, so
  // enabling through the record changes the tree itself.
  EXPECT_EQ(&submenu(bar, "&Edit"), menu.edit_menu.get());
  EXPECT_EQ(&submenu(bar, "&Playback"), menu.playback_menu.get());
}

// Every id the bar carries stands for an action, and the shortcut it shows types that action.
TEST(NativeMenuTest, EveryItemIdIsInTheTableAndItsShownShortcutTypesIt) {
  const NativeMenu menu = build_native_menu();
  // Depth-first walk with an explicit stack over every entry, submenus included; entries with an
  // empty id, such as separators, submenus and the window items, are skipped, as is the recent
  // placeholder.
  std::vector<const MenuEntry*> pending{menu.menu_bar.get()};
  int items = 0;
  while (!pending.empty()) {
    const MenuEntry* entry = pending.back();
    pending.pop_back();
    for (const MenuHandle& child : entry->entries) pending.push_back(child.get());
    if (entry->id.empty() || entry->id == "recent.none") continue;
    ++items;
    const auto action = action_for_menu_id(entry->id, {});
    EXPECT_TRUE(action.has_value()) << entry->id;
    // F11 is skipped because its scancode name is not a typed character; every other shortcut
    // takes the first character of SDL's key name, so Ctrl+Shift+S types 'S' and must reach the
    // same action variant as the item.
    if (!entry->accelerator || entry->accelerator->key == SDL_SCANCODE_F11) continue;
    const char* name = SDL_GetScancodeName(entry->accelerator->key);
    const auto typed = action_for_shortcut(static_cast<unsigned char>(name[0]), entry->accelerator->modifiers, {});
    ASSERT_TRUE(typed.has_value()) << entry->id;
    EXPECT_EQ(typed->index(), action->index()) << entry->id;
  }
  // The 41 items are 5 in File, 4 in Edit, 15 in Playback with its 10 rates, 13 in View with its 8
  // sizes, 2 in Window and 2 in Help; adding or removing an item changes this count.
  EXPECT_EQ(items, 41);
  // Exit shows no accelerator in the menu even though the shortcut table maps Ctrl+Q to Quit.
  EXPECT_EQ(accelerator_for_menu_id("app.quit"), std::nullopt);
  EXPECT_EQ(accelerator_for_menu_id("pb.rate.5"), std::nullopt);
  EXPECT_EQ(accelerator_for_menu_id("file.save_as"), (Accelerator{KMOD_CTRL | KMOD_SHIFT, SDL_SCANCODE_S}));
}

TEST(NativeMenuTest, OpenRecentIsRebuiltFromScratch) {
  NativeMenu menu = build_native_menu();
  // The middle path carries a byte that is not valid text; the expected label holds a replacement
  // sequence in that byte's place.
  const std::vector<std::string> three{"/a/one.tvd3", std::string("/a/b\xff" "ad.tvd3"), "/a/three.tvd2"};
  rebuild_open_recent_menu(menu, three);
  const std::vector<std::string> expected{"/a/one.tvd3|recent.0|", "/a/b\xEF\xBF\xBD" "ad.tvd3|recent.1|",
                                          "/a/three.tvd2|recent.2|"};
  EXPECT_EQ(lines(*menu.open_recent), expected);
  const MenuEntry* first = menu.open_recent->entries[0].get();
  rebuild_open_recent_menu(menu, three);
  EXPECT_EQ(lines(*menu.open_recent), expected);
  // Rebuilding with the same list still makes new entry objects, so a pointer kept from a previous
  // build no longer matches.
  EXPECT_NE(menu.open_recent->entries[0].get(), first);
  rebuild_open_recent_menu(menu, {});
  EXPECT_EQ(lines(*menu.open_recent), (std::vector<std::string>{"(No Recent Documents)|recent.none||-"}));
  // A long menu is emptied at once, not entry by entry from the front.
  rebuild_open_recent_menu(menu, std::vector<std::string>(100000, "/a/many.tvd3"));
  EXPECT_EQ(menu.open_recent->entries.size(), 100000u);
  rebuild_open_recent_menu(menu, three);
  EXPECT_EQ(lines(*menu.open_recent), expected);
}

// A missing name gives the bare label and disables the item; a name is appended after "Undo " or
// "Redo " and enables it.
TEST(NativeMenuTest, UndoAndRedoNameWhatTheyWouldDo) {
  NativeMenu menu = build_native_menu();
  menu.set_undo_redo_texts(std::nullopt, "Rotate Media");
  EXPECT_EQ(menu.undo_item->text, "Undo");
  EXPECT_FALSE(menu.undo_item->enabled);
  EXPECT_EQ(menu.redo_item->text, "Redo Rotate Media");
  EXPECT_TRUE(menu.redo_item->enabled);
  menu.set_undo_redo_texts("Add Comment", std::nullopt);
  EXPECT_EQ(menu.undo_item->text, "Undo Add Comment");
  EXPECT_TRUE(menu.undo_item->enabled);
  EXPECT_EQ(menu.redo_item->text, "Redo");
  EXPECT_FALSE(menu.redo_item->enabled);
}

// Settings focus greys Save, Save As, Edit, Playback and the document items even when both save
// flags are set; Media focus greys only Playback and the document items, and Save As then follows
// its own flag.
TEST(NativeMenuTest, SaveFlagsAndFocusKinds) {
  NativeMenu menu = build_native_menu();
  menu.set_focus_state(WindowKind::Settings);
  menu.set_save_enabled(true, true);
  EXPECT_FALSE(menu.save_item->enabled);
  EXPECT_FALSE(menu.save_as_item->enabled);
  EXPECT_FALSE(menu.playback_menu->enabled);
  EXPECT_FALSE(menu.edit_menu->enabled);
  for (const MenuHandle& item : menu.document_items) EXPECT_FALSE(item->enabled) << item->id;
  menu.set_focus_state(WindowKind::Document);
  EXPECT_TRUE(menu.save_item->enabled);
  EXPECT_TRUE(menu.save_as_item->enabled);
  EXPECT_TRUE(menu.playback_menu->enabled);
  for (const MenuHandle& item : menu.document_items) EXPECT_TRUE(item->enabled) << item->id;

  menu.set_save_enabled(false, true);
  menu.set_focus_state(WindowKind::Media);
  EXPECT_FALSE(menu.playback_menu->enabled);
  EXPECT_TRUE(menu.edit_menu->enabled);
  for (const MenuHandle& item : menu.document_items) EXPECT_FALSE(item->enabled) << item->id;
  EXPECT_FALSE(menu.save_item->enabled);
  EXPECT_TRUE(menu.save_as_item->enabled);
  // Focus never greys out the rest.
  for (const MenuHandle& entry : menu.menu_bar->entries) {
    // Handles are compared by identity, so only the two focus-driven menus are excluded from the
    // check.
    if (entry != menu.playback_menu && entry != menu.edit_menu) {
      EXPECT_TRUE(entry->enabled) << entry->text;
    }
  }
}

// Each call clears the previous mark: 1.0000005 lies within one millionth of 1 and marks it,
// 1.000002 does not, NaN and unlisted rates such as 4 or 0.3 leave nothing marked.
TEST(NativeMenuTest, RateMarkWithinOneMillionth) {
  NativeMenu menu = build_native_menu();
  const MenuEntry& rates = submenu(*menu.playback_menu, "Rate");
  struct Case {
    double rate;
    const char* marked;  // none: no item marked
  };
  for (const Case& c : {Case{1.0000005, "pb.rate.1"}, Case{1.000002, nullptr}, Case{0.25, "pb.rate.0.25"},
                        Case{std::nan(""), nullptr}, Case{10, "pb.rate.10"}, Case{0, nullptr}, Case{4, nullptr},
                        Case{0.3, nullptr}, Case{-1, nullptr}}) {
    menu.check_rate(c.rate);
    const auto marked = marked_items(rates);
    std::vector<std::string> ids;
    for (const MenuEntry* entry : marked) ids.push_back(entry->id);
    EXPECT_EQ(ids, c.marked == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.marked}) << c.rate;
  }
}

TEST(NativeMenuTest, OverlayMarkIsExactInThirtyTwoBits) {
  NativeMenu menu = build_native_menu();
  // Index 3 of the bar is the View menu, following the order File, Edit, Playback, View.
  const MenuEntry& sizes = submenu(*menu.menu_bar->entries[3], "Overlay Size");
  menu.check_overlay_scale(present::OverlayScale::fixed(1.0f));
  auto marked = marked_items(sizes);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0]->id, "view.overlay.1");
  menu.check_overlay_scale(present::OverlayScale::fixed(0.3f));
  EXPECT_TRUE(marked_items(sizes).empty());
  // The float just above 0.75f marks nothing, so the overlay match is exact equality with no
  // tolerance.
  menu.check_overlay_scale(present::OverlayScale::fixed(std::nextafter(0.75f, 1.0f)));
  EXPECT_TRUE(marked_items(sizes).empty());
  menu.check_overlay_scale(present::OverlayScale::automatic());
  marked = marked_items(sizes);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0]->id, "view.overlay.auto");
}

// The layer flips a clicked check item itself; the action that follows sets the marks again.
TEST(NativeMenuTest, ClickingTheMarkedNormalRateClearsItUntilTheRateIsSet) {
  NativeMenu menu = build_native_menu();
  // Draining first clears clicks left in the shared queue by earlier tests.
  drain_menu_event_ids();
  // Index 3 of the ordered rate list is the 1× entry, after 0.1, 0.25 and 0.5.
  MenuEntry& normal = *menu.rate_items[3].item;
  ASSERT_TRUE(normal.marked);
  // A click flips the mark the way the native layer does and queues the entry's id.
  click_menu_entry(normal);
  EXPECT_FALSE(normal.marked);
  const std::vector<std::string> ids = drain_menu_event_ids();
  ASSERT_EQ(ids, (std::vector<std::string>{"pb.rate.1"}));
  const auto action = action_for_menu_id(ids[0], {});
  // Setting the rate decoded from the clicked id marks the normal rate again, leaving a single
  // marked item.
  menu.check_rate(std::get<action::SetPlaybackRate>(*action).rate);
  EXPECT_TRUE(normal.marked);
  EXPECT_EQ(marked_items(submenu(*menu.playback_menu, "Rate")).size(), 1u);
}

TEST(NativeMenuTest, ClicksDrainInOrderAndTheWindowItemsDeliverNothing) {
  drain_menu_event_ids();
  NativeMenu menu = build_native_menu();
  click_menu_entry(*menu.save_item);
  // A close-window item made on its own delivers no id when clicked; only the two plain items
  // reach the queue.
  MenuHandle close = make_close_window_item("Close Window");
  click_menu_entry(*close);
  click_menu_entry(*menu.undo_item);
  // Draining returns ids in click order and empties the queue, so the second drain is empty.
  EXPECT_EQ(drain_menu_event_ids(), (std::vector<std::string>{"file.save", "edit.undo"}));
  EXPECT_TRUE(drain_menu_event_ids().empty());
}

TEST(NativeMenuTest, AttachAndDetachDecideWhoDrawsTheBar) {
  NativeMenu menu = build_native_menu();
  // An unknown window id gives null; a repeated attach keeps the existing record and its flags,
  // and detaching id 8, never attached, does not fail.
  EXPECT_EQ(menu.attached(7), nullptr);
  menu.attach(7);
  menu.attached(7)->menu_open = true;
  menu.attach(7);  // a second attach keeps what the window's record holds
  ASSERT_NE(menu.attached(7), nullptr);
  EXPECT_TRUE(menu.attached(7)->menu_open);
  menu.detach(7);
  menu.detach(8);
  EXPECT_EQ(menu.attached(7), nullptr);
}

TEST(MenuLayerTest, LabelsLoseTheirMnemonicMarks) {
  // A single ampersand is dropped, a doubled one becomes one, a trailing one is dropped and
  // non-ASCII text passes through unchanged.
  EXPECT_EQ(label_without_mnemonics("&File"), "File");
  EXPECT_EQ(label_without_mnemonics("E&xit"), "Exit");
  EXPECT_EQ(label_without_mnemonics("Salt && Pepper"), "Salt & Pepper");
  EXPECT_EQ(label_without_mnemonics("trailing&"), "trailing");
  EXPECT_EQ(label_without_mnemonics("Open…"), "Open…");
}

}  // namespace
}  // namespace tavio
