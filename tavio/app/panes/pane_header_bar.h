#pragma once
// A pane's header strip: its background, the handle by which the pane is dragged onto another
// pane, its title and the controls row; and the drop zone over every pane body that asks for
// two panes' contents to be swapped.

#include <string>
#include <vector>

#include "present/layout/geometry.h"
#include "present/layout/pane_state.h"
#include "tavio/app/core/action.h"
#include "tavio/app/panes/pane_header_row.h"

namespace tavio {

// The drag-and-drop payload type of a dragged pane header: the pane's 64-bit id.
inline constexpr const char* kPanePayload = "pane-id";

// The kind name, or for a media pane its group's label (the key when no label is known).
std::string pane_title(const present::PaneContent& content, const std::vector<present::MediaRef>& media_labels);

// Paints the strip over `header`, makes it the pane's drag handle and draws the controls row of
// `row` (whose `row_rect` is set here) inside it.
void draw_pane_header_bar(present::Rect header, PaneHeaderInput row, std::vector<Action>& actions);

// The drop zone over a pane's body: outlines it while another pane's header is dragged over it
// and appends SwapPanes (dragged, this) when that header is dropped there.
void pane_drop_zone(present::Rect body, PaneId pane, std::vector<Action>& actions);

}  // namespace tavio
