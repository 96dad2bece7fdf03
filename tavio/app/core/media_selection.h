#pragma once
// The media table's selection: the selected files in selection order, the anchor a Shift
// extension starts from and the focus keyboard moves start from; how clicks, arrow keys and
// Ctrl+A change them, how they follow the rows from frame to frame, and how a requested
// selection is applied. Rows are given as their file references in display order.

#include <cstddef>
#include <optional>
#include <vector>

#include "tavio/app/core/action.h"

namespace tavio {

struct MediaSelectionState {
  MediaSelection selected;
  std::optional<MediaFileReference> anchor;
  std::optional<MediaFileReference> focus;

  bool operator==(const MediaSelectionState&) const = default;
};

// Whether two references name the same file: group and file each match by key when the
// reference carries one, else by name among keyless entries (two absent names match).
bool same_media_file(const MediaFileReference& a, const MediaFileReference& b);

// Where the reference's file is among the rows.
std::optional<std::size_t> row_position(const std::vector<MediaFileReference>& rows, const MediaFileReference& file);

// A primary click on a row with Ctrl (`command`) and Shift as held.
void apply_row_click(const std::vector<MediaFileReference>& rows, MediaSelectionState& state,
                     const MediaFileReference& clicked, bool command, bool shift);

// A secondary click: an unselected row becomes the selection; a selected one keeps it.
void select_row_unless_selected(MediaSelectionState& state, const MediaFileReference& row);

// Up or down one row from the focus (else the anchor); the new row's position, none for an
// empty table.
std::optional<std::size_t> move_selection(const std::vector<MediaFileReference>& rows, MediaSelectionState& state,
                                          bool down, bool extend);

// Every row, anchor on the first, focus on the last; whether anything changed.
bool select_all_rows(const std::vector<MediaFileReference>& rows, MediaSelectionState& state);

// Entries that name a current row take that row's reference (a renamed group keeps its
// files selected); the others are dropped. Anchor and focus likewise.
void refresh_selection(const std::vector<MediaFileReference>& rows, MediaSelectionState& state);

// Selects the rows the requested references name, in row order; whether any was found
// (otherwise the state is left as it was).
bool apply_pending_selection(const std::vector<MediaFileReference>& rows, const MediaSelection& pending,
                             MediaSelectionState& state);

// Whether every reference of `a` names a file some reference of `b` names.
bool all_files_named_in(const MediaSelection& a, const MediaSelection& b);

// The length differs or a position names another file.
bool selection_changed(const MediaSelection& before, const MediaSelection& after);
// The set of selected files differs (order ignored).
bool selected_files_differ(const MediaSelection& before, const MediaSelection& after);

}  // namespace tavio
