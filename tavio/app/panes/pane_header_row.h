#pragma once
// The controls row of a pane header: from the right edge the layout buttons (or the "…" menu
// of a narrow header), from the left the pane's own controls: kind picker, badges, map zoom,
// audible toggle, 360-degree buttons, the ⚙ menu and a media pane's offset, files and export
// buttons. Whatever the row has no room for goes into the "…" menu, with the layout buttons,
// so every control stays within reach at any width. Every control only appends an action.

#include <optional>
#include <string>
#include <vector>

#include "present/layout/geometry.h"
#include "present/layout/pane_state.h"
#include "present/media_pane/header_state.h"
#include "present/panes/header_inputs.h"
#include "tavio/app/core/action.h"
#include "tavio/app/panes/pane_view_menu.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

// A media group's audible state, behind the header's speaker toggle.
struct AudibleState {
  std::string key;
  bool audible = false;
};

// The time-offset toggle of a media pane: whether the window's adjuster is open for it, and
// whether its group has files to line up.
struct OffsetToggleState {
  bool open = false;
  bool enabled = false;
};

struct PaneHeaderInput {
  // False while a document loads: the whole row is drawn disabled and the optional inputs are
  // absent.
  bool active = false;
  present::Rect row_rect;
  std::string title;
  PaneId pane = 0;
  present::PaneContent content;
  const std::vector<present::MediaRef>* media_refs = nullptr;
  std::optional<present::HeaderView360> view360;
  std::optional<present::BearingChoices> bearing;
  present::PaneTimeWindow window;
  std::optional<present::MapColouringChoices> colouring;
  std::optional<AudibleState> audible;
  PaneViewMenuInput view_menu;
  std::optional<OffsetToggleState> offset_toggle;     // media panes
  std::optional<present::HeaderExportState> export_state;  // media panes
  const platform::GuiFonts* fonts = nullptr;
};

void pane_header_row(const PaneHeaderInput& input, std::vector<Action>& actions);

}  // namespace tavio
