#pragma once
// The panels of a media window's GUI pass: the header row, the footer with the import
// controls or the scan progress and the selection count, the file table (or the text shown
// when there is nothing to list) with its column chooser, and the overlay over the window
// while files are dragged onto it. The panels change only the window's selection and record
// everything else as requests.

#include <optional>

#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/media_window/media_frame_requests.h"
#include "tavio/app/media_window/media_frame_snapshot.h"
#include "tavio/app/media_window/media_group_entries.h"
#include "tavio/app/media_window/media_interpretation_bar.h"
#include "tavio/app/core/media_window.h"

namespace tavio {

struct MediaWindowView {
  const MediaFrameSnapshot& snapshot;
  MediaWindow& window;
  MediaFrameRequests& requests;
  const GuiText& text;
  // The app state's column flags, which the column chooser flips.
  present::OptionalColumnFlags columns{};
  // The row a keyboard move went to in this pass.
  std::optional<std::size_t> scroll_row;
  // The document's groups as the header lists them.
  std::vector<MediaGroupEntry> groups;
  // The interpretation bar's state for the selection, and what it asked for in this pass.
  present::MediaBarState bar;
  MediaBarSlots bar_slots;
  // Now, in Unix time.
  double now = 0;
};

// Lays out the panels in the current GUI pass (after the menu bar, when there is one).
void media_window_panels(MediaWindowView& view);

// The overlay shown while files are dragged over the window, with the drop answer.
void media_drop_overlay(const GuiText& text, bool refused, const std::string& answer);

// The mark of the sorted column's header: a filled triangle 7 wide and 5 high centred in a
// 9 × 9 square at `min`, apex up when ascending.
void sort_direction_arrow(ImDrawList& list, ImVec2 min, bool ascending);

}  // namespace tavio
