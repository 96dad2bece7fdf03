#pragma once
// The interpretation bar: how the selected files are placed on the timeline (Time Source menu,
// File Time field, Time Zone menu, Offset field). It draws the pass's bar state and fills the
// change slots; the window's editing state keeps typed text between passes.

#include <optional>
#include <string>

#include "present/media_window/media_bar_state.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/core/media_bar_edit.h"

namespace tavio {

struct MediaBarView {
  const present::MediaBarState& state;
  MediaBarEdit& edit;
  MediaBarSlots& slots;
  const GuiText& text;
  // Now, in Unix time: the zone menu reads offsets at this time when nothing places the files.
  double now = 0;
};

// The bar's row, inside the "media-interpretation-bar" panel.
void media_interpretation_bar(MediaBarView& view);

// The Time Zone menu's body, while its popup is open.
void zone_menu(MediaBarView& view);

}  // namespace tavio
