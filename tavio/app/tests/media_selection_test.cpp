/*
 * Tests the media table's selection rules: plain, Ctrl and Shift clicks, secondary clicks, arrow
 * moves, select-all, refreshing after the document changed, pending selections, change checks, and
 * turning key events into selection commands. Each test builds a table of numbered file references
 * in display order and drives a MediaSelectionState through the free functions. It then reads the
 * selection back as numbers, so that both membership and order are compared. The state holds the
 * selected list plus an anchor and a focus; Shift actions extend from the anchor, and the focus
 * follows the row acted on last.
 */
#include "tavio/app/core/media_selection.h"

#include <gtest/gtest.h>

#include "tavio/app/core/media_keys.h"

namespace tavio {
namespace {

// Reference n lies in the group keyed "grp" and named "Cam", with key "k<n>" and name "f<n>.mp4",
// so two calls with the same n compare equal.
MediaFileReference file(int n) {
  return MediaFileReference{{std::string("grp"), std::string("Cam")}, "k" + std::to_string(n), "f" + std::to_string(n) + ".mp4"};
}

// Rows 1..count in display order.
std::vector<MediaFileReference> rows(int count) {
  std::vector<MediaFileReference> out;
  for (int i = 1; i <= count; ++i) out.push_back(file(i));
  return out;
}

std::vector<int> numbers(const MediaSelection& selection) {
  std::vector<int> out;
  // Reads n back by dropping the key's first character, e.g. "k12" gives 12, keeping the
  // selection's own order.
  for (const MediaFileReference& f : selection) out.push_back(std::stoi(f.key->substr(1)));
  return out;
}

TEST(MediaSelection, ClickShiftClickAndShiftClickBackKeepTheAnchor) {
  const auto table = rows(6);
  MediaSelectionState state;
  apply_row_click(table, state, file(2), false, false);
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{2}));
  // The flags are Ctrl then Shift; Shift-clicking 5 with the anchor at 2 selects the whole range
  // 2..5.
  apply_row_click(table, state, file(5), false, true);
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{2, 3, 4, 5}));
  // The range is rebuilt from the anchor rather than added to: 2..5 becomes 1..2, listed in table
  // order, while the anchor stays on 2 and the focus moves to 1.
  apply_row_click(table, state, file(1), false, true);
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{1, 2}));
  EXPECT_EQ(state.anchor, file(2));
  EXPECT_EQ(state.focus, file(1));
}

TEST(MediaSelection, CtrlClicksAppendInClickOrderAndToggle) {
  const auto table = rows(5);
  MediaSelectionState state;
  apply_row_click(table, state, file(4), true, false);
  apply_row_click(table, state, file(1), true, false);
  apply_row_click(table, state, file(3), true, false);
  // Ctrl clicks keep click order (4, 1, 3), not table order.
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{4, 1, 3}));
  // Ctrl-clicking a selected row removes it, yet the anchor still moves to that row.
  apply_row_click(table, state, file(1), true, false);
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{4, 3}));
  EXPECT_EQ(state.anchor, file(1));
  // Shift without a usable anchor acts as the plain or Ctrl click.
  MediaSelectionState fresh;
  // Ctrl+Shift with no anchor falls back to the Ctrl click and selects only row 3.
  apply_row_click(table, fresh, file(3), true, true);
  EXPECT_EQ(numbers(fresh.selected), (std::vector<int>{3}));
  // A click on a row that is no longer listed changes nothing.
  apply_row_click(table, fresh, file(9), false, false);
  EXPECT_EQ(numbers(fresh.selected), (std::vector<int>{3}));
}

TEST(MediaSelection, SecondaryClickSelectsOnlyAnUnselectedRow) {
  const auto table = rows(4);
  MediaSelectionState state;
  select_all_rows(table, state);
  // A secondary click on a row that is already selected keeps all four.
  select_row_unless_selected(state, file(2));
  EXPECT_EQ(state.selected.size(), 4u);
  apply_row_click(table, state, file(1), false, false);
  // On an unselected row the selection becomes that row alone, and the anchor and focus both move
  // to it.
  select_row_unless_selected(state, file(3));
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{3}));
  EXPECT_EQ(state.anchor, file(3));
  EXPECT_EQ(state.focus, file(3));
}

TEST(MediaSelection, ArrowMovesStayInsideTheTableAndShiftExtendsFromTheAnchor) {
  const auto table = rows(4);
  MediaSelectionState state;
  // The flags are Down then Shift; the result is the index of the row moved to.
  EXPECT_EQ(move_selection(table, state, true, false), 0u);  // nothing selected: Down goes to the first row
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{1}));
  // Two Shift+Down presses from row 1 extend the range to 1..3 and keep the anchor on 1.
  move_selection(table, state, true, true);
  move_selection(table, state, true, true);
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(state.anchor, file(1));

  MediaSelectionState up;
  // With nothing selected, Up goes to the last index, 3 of four rows.
  EXPECT_EQ(move_selection(table, up, false, false), 3u);  // Up goes to the last row
  apply_row_click(table, up, file(1), false, false);
  // Up from index 0 stays at 0 instead of wrapping.
  EXPECT_EQ(move_selection(table, up, false, false), 0u);  // past the first row stays there
  EXPECT_EQ(numbers(up.selected), (std::vector<int>{1}));

  MediaSelectionState empty;
  // With no rows the move yields a value that tests false.
  EXPECT_FALSE(move_selection({}, empty, true, false));
}

TEST(MediaSelection, SelectAllThenShiftUpShrinksFromTheBottom) {
  const auto table = rows(4);
  MediaSelectionState state;
  // Returns true only when the selection changed, so the second call returns false.
  EXPECT_TRUE(select_all_rows(table, state));
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(select_all_rows(table, state));
  // Shift+Up after select-all drops row 4, so select-all leaves the anchor at the top and the
  // focus at the bottom.
  move_selection(table, state, false, true);
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{1, 2, 3}));
  MediaSelectionState empty;
  // On an empty table select-all fails and leaves the state equal to a default one.
  EXPECT_FALSE(select_all_rows({}, empty));
  EXPECT_EQ(empty, MediaSelectionState{});
}

TEST(MediaSelection, RefreshFollowsRenamedGroupsAndDropsVanishedFiles) {
  MediaSelectionState state;
  state.selected = {file(1), file(3), file(2)};
  state.anchor = file(3);
  state.focus = file(2);
  // The group was renamed (same key) and file 2 left the group.
  std::vector<MediaFileReference> renamed = {file(1), file(3)};
  for (MediaFileReference& f : renamed) f.group.name = "Bow camera";
  // Matching is by key, so the renamed group's references replace the old ones. File 2 is gone, so
  // it drops out, and the focus that pointed at it is cleared.
  refresh_selection(renamed, state);
  EXPECT_EQ(state.selected, (MediaSelection{renamed[0], renamed[1]}));
  EXPECT_EQ(state.anchor, renamed[1]);
  EXPECT_FALSE(state.focus);

  // Keyless files match by name among keyless ones; a keyed row is not a keyless entry's.
  MediaFileReference keyless{{std::nullopt, std::string("Loose")}, std::nullopt, std::string("a.jpg")};
  MediaFileReference keyed = keyless;
  keyed.key = "ka";
  // A keyless and a keyed reference never match, in either argument order.
  EXPECT_TRUE(same_media_file(keyless, keyless));
  EXPECT_FALSE(same_media_file(keyless, keyed));
  EXPECT_FALSE(same_media_file(keyed, keyless));
}

TEST(MediaSelection, PendingSelectionTakesTableOrderAndKeysFirst) {
  const auto table = rows(5);
  MediaSelectionState state;
  // Keys of group and file are enough: the group's name may have changed since.
  MediaFileReference four = file(4);
  four.group.name = "Old name";
  four.name = "renamed.mp4";
  // Given 4, 2 and 9, only rows in the table are kept, in table order (2, 4). Group and file keys
  // match despite the stale names, the anchor goes to the first row and the focus to the last.
  EXPECT_TRUE(apply_pending_selection(table, {four, file(2), file(9)}, state));
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{2, 4}));
  EXPECT_EQ(state.anchor, file(2));
  EXPECT_EQ(state.focus, file(4));
  // When nothing matches it returns false and leaves the earlier selection as it was.
  EXPECT_FALSE(apply_pending_selection(table, {file(9)}, state));
  EXPECT_EQ(numbers(state.selected), (std::vector<int>{2, 4}));
}

TEST(MediaSelection, ChangesBySequenceAndBySet) {
  // selection_changed compares order, selected_files_differ compares membership only, and
  // all_files_named_in checks that every file in the first list is in the second.
  EXPECT_FALSE(selection_changed({file(1), file(2)}, {file(1), file(2)}));
  EXPECT_TRUE(selection_changed({file(1), file(2)}, {file(2), file(1)}));
  EXPECT_TRUE(selection_changed({file(1)}, {file(1), file(2)}));
  EXPECT_FALSE(selected_files_differ({file(1), file(2)}, {file(2), file(1)}));
  EXPECT_TRUE(selected_files_differ({file(1)}, {file(1), file(2)}));
  EXPECT_TRUE(all_files_named_in({file(1)}, {file(1), file(2)}));
  EXPECT_FALSE(all_files_named_in({file(3)}, {file(1), file(2)}));
}

TEST(MediaKeys, ArrowsSelectAllDeleteAndEscape) {
  // Each input pairs a key with its modifiers. Commands come out in input order, and Ctrl+Up and
  // Ctrl+Shift+A produce none.
  const MediaKeyCommands commands = read_media_keys({{SDLK_DOWN, 0},
                                                     {SDLK_DOWN, KMOD_LSHIFT},
                                                     {SDLK_UP, KMOD_LCTRL},  // not a move
                                                     {SDLK_a, KMOD_LCTRL},
                                                     {SDLK_a, KMOD_LCTRL | KMOD_LSHIFT},  // not select-all
                                                     {SDLK_UP, 0}});
  EXPECT_EQ(commands.selection, (std::vector<MediaSelectionCommand>{MediaMove{true, false}, MediaMove{true, true},
                                                                    MediaSelectAll{}, MediaMove{false, false}}));
  EXPECT_FALSE(commands.remove);
  EXPECT_FALSE(commands.escape);
  // Delete and Backspace remove only without Shift, while Escape counts even with Alt held.
  EXPECT_TRUE(read_media_keys({{SDLK_DELETE, 0}}).remove);
  EXPECT_TRUE(read_media_keys({{SDLK_BACKSPACE, 0}}).remove);
  EXPECT_FALSE(read_media_keys({{SDLK_DELETE, KMOD_LSHIFT}}).remove);
  EXPECT_TRUE(read_media_keys({{SDLK_ESCAPE, KMOD_LALT}}).escape);
}

}  // namespace
}  // namespace tavio
