#pragma once
// The media window's group header (the group switcher or the name editor, "New Group…", the ⚙
// group menu, the speaker and the group's summary line) and the files' context menu (move to
// another or a new group, remove). The controls only record requests for the pass.

#include "tavio/app/media_window/media_window_ui.h"

namespace tavio {

// The header row, inside the "media-header" panel.
void media_group_header(MediaWindowView& view);

// The files' context menu: opened by a secondary click on a row (`open`), drawn while open.
void selection_context_menu(MediaWindowView& view, bool open);

}  // namespace tavio
