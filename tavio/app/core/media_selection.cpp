/*
 * Keeps a media table's selection as file references rather than row indices, so it follows rows
 * through reordering and renaming. Each operation looks rows up with same_media_file and updates
 * selected, anchor and focus together, and several report whether anything changed. Clicks and
 * arrow moves put the focus on the row acted on, and Shift replaces the selection with the
 * contiguous display-order range from the anchor. refresh_selection swaps stored references for
 * the rows' current ones and drops those that no longer name a row.
 */
#include "tavio/app/core/media_selection.h"

#include <algorithm>

#include "present/media/key_or_name.h"

namespace tavio {
namespace {

// The rows from `from` to `to` inclusive, in display order.
MediaSelection rows_between(const std::vector<MediaFileReference>& rows, std::size_t from, std::size_t to) {
  // The range works in either direction: anchor 5 and click 2 give rows 2 through 5 in display
  // order. Both positions come from row_position, so they lie within `rows`.
  if (from > to) std::swap(from, to);
  return MediaSelection(rows.begin() + static_cast<std::ptrdiff_t>(from),
                        rows.begin() + static_cast<std::ptrdiff_t>(to) + 1);
}

std::optional<std::size_t> position_of(const std::vector<MediaFileReference>& rows,
                                       const std::optional<MediaFileReference>& file) {
  return file ? row_position(rows, *file) : std::nullopt;
}

// The row's reference for an entry that names one, else none.
void refresh_entry(const std::vector<MediaFileReference>& rows, std::optional<MediaFileReference>& entry) {
  if (!entry) return;
  const std::optional<std::size_t> at = row_position(rows, *entry);
  // The entry takes the row's own reference, so a changed key or name in the row is picked up.
  entry = at ? std::optional<MediaFileReference>(rows[*at]) : std::nullopt;
}

}  // namespace

bool same_media_file(const MediaFileReference& a, const MediaFileReference& b) {
  return present::key_or_name_matches(a.group.key, a.group.name, b.group.key, b.group.name) &&
         present::key_or_name_matches(a.key, a.name, b.key, b.name);
}

std::optional<std::size_t> row_position(const std::vector<MediaFileReference>& rows, const MediaFileReference& file) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // When several rows match the reference, the first one wins.
    if (same_media_file(rows[i], file)) return i;
  }
  return std::nullopt;
}

void apply_row_click(const std::vector<MediaFileReference>& rows, MediaSelectionState& state,
                     const MediaFileReference& clicked, bool command, bool shift) {
  const std::optional<std::size_t> at = row_position(rows, clicked);
  // A click on a row that is not in the table changes nothing, including focus and anchor.
  if (!at) return;
  const MediaFileReference& row = rows[*at];
  state.focus = row;
  const std::optional<std::size_t> anchor = position_of(rows, state.anchor);
  // Shift without a resolvable anchor falls through to a Ctrl or plain click. A Shift range keeps
  // the anchor, so repeated Shift clicks pivot on the same row.
  if (shift && anchor) {
    state.selected = rows_between(rows, *anchor, *at);
    return;
  }
  if (command) {
    // Ctrl toggles the row, removing it if it is selected and appending it otherwise, so the
    // selection order follows the click order.
    const auto found = std::find_if(state.selected.begin(), state.selected.end(),
                                    [&](const MediaFileReference& entry) { return same_media_file(entry, row); });
    if (found != state.selected.end()) {
      state.selected.erase(found);
    } else {
      state.selected.push_back(row);
    }
  } else {
    state.selected = {row};
  }
  // Both Ctrl clicks and plain clicks move the anchor to the clicked row.
  state.anchor = row;
}

void select_row_unless_selected(MediaSelectionState& state, const MediaFileReference& row) {
  // Membership here uses exact equality of the references, not same_media_file.
  if (std::find(state.selected.begin(), state.selected.end(), row) != state.selected.end()) return;
  state.selected = {row};
  state.anchor = row;
  state.focus = row;
}

std::optional<std::size_t> move_selection(const std::vector<MediaFileReference>& rows, MediaSelectionState& state,
                                          bool down, bool extend) {
  if (rows.empty()) return std::nullopt;
  std::optional<std::size_t> from = position_of(rows, state.focus);
  // The focus is preferred; when it no longer names a row, the anchor is used instead.
  if (!from) from = position_of(rows, state.anchor);
  std::size_t to = 0;
  if (!from) {
    // With neither focus nor anchor, a move down starts at the first row and a move up at the
    // last.
    to = down ? 0 : rows.size() - 1;
  } else if (down) {
    // Moves clamp at both ends: down from the last row stays there, and up from row 0 stays at 0.
    to = std::min(*from + 1, rows.size() - 1);
  } else {
    to = *from == 0 ? 0 : *from - 1;
  }
  const std::optional<std::size_t> anchor = position_of(rows, state.anchor);
  // Extending keeps the anchor. Without a resolvable anchor, the move becomes a plain one, which
  // also resets the anchor.
  if (extend && anchor) {
    state.selected = rows_between(rows, *anchor, to);
  } else {
    state.selected = {rows[to]};
    state.anchor = rows[to];
  }
  state.focus = rows[to];
  return to;
}

bool select_all_rows(const std::vector<MediaFileReference>& rows, MediaSelectionState& state) {
  if (rows.empty()) return false;
  const MediaSelectionState before = state;
  state.selected = rows;
  state.anchor = rows.front();
  state.focus = rows.back();
  // Only the selection's size is compared, so a selection already holding as many entries counts
  // as unchanged when the anchor and focus match too.
  return before.selected.size() != state.selected.size() || before.anchor != state.anchor ||
         before.focus != state.focus;
}

void refresh_selection(const std::vector<MediaFileReference>& rows, MediaSelectionState& state) {
  MediaSelection kept;
  kept.reserve(state.selected.size());
  for (const MediaFileReference& entry : state.selected) {
    // Kept entries stay in selection order, not row order.
    if (const std::optional<std::size_t> at = row_position(rows, entry)) kept.push_back(rows[*at]);
  }
  state.selected = std::move(kept);
  refresh_entry(rows, state.anchor);
  refresh_entry(rows, state.focus);
}

bool apply_pending_selection(const std::vector<MediaFileReference>& rows, const MediaSelection& pending,
                             MediaSelectionState& state) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool named = std::any_of(pending.begin(), pending.end(), [&](const MediaFileReference& wanted) {
      // When both the group key and the file key are requested, the keys alone decide; otherwise
      // same_media_file's key-or-name rule applies.
      if (wanted.group.key && wanted.key) return rows[i].group.key == wanted.group.key && rows[i].key == wanted.key;
      return same_media_file(rows[i], wanted);
    });
    if (named) found.push_back(i);
  }
  if (found.empty()) return false;
  state.selected.clear();
  for (std::size_t i : found) state.selected.push_back(rows[i]);
  // The anchor and focus go to the first and last found rows in display order.
  state.anchor = rows[found.front()];
  state.focus = rows[found.back()];
  return true;
}

bool all_files_named_in(const MediaSelection& a, const MediaSelection& b) {
  return std::all_of(a.begin(), a.end(), [&](const MediaFileReference& file) {
    return std::any_of(b.begin(), b.end(), [&](const MediaFileReference& other) { return same_media_file(file, other); });
  });
}

bool selection_changed(const MediaSelection& before, const MediaSelection& after) {
  if (before.size() != after.size()) return true;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!same_media_file(before[i], after[i])) return true;
  }
  return false;
}

bool selected_files_differ(const MediaSelection& before, const MediaSelection& after) {
  // Checking both directions treats the selections as sets: [A, B] and [B, A] do not differ, while
  // [A] and [A, B] do.
  return !all_files_named_in(before, after) || !all_files_named_in(after, before);
}

}  // namespace tavio
