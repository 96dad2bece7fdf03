#pragma once
// The ⚙ menu of a pane header: every per-pane view setting that is not a layout operation.
// Each section shows only when the pane has the setting; a choice appends its action and
// closes the menu.

#include <cstdint>
#include <optional>
#include <vector>

#include "present/panes/header_inputs.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

struct PaneViewMenuInput {
  std::optional<bool> show_overlay;  // map panes only
  bool after_gun = false;            // the after-gun metric set is the one in force
  std::optional<present::PaneFit> fit;  // media panes only
  // The clockwise rotation of the file at the playhead, when it can be rotated.
  std::optional<std::uint32_t> rotation;
  std::optional<present::MapTracking> tracking;  // map panes only
  std::optional<present::ChartLineState> chart_line;  // chart panes only
  std::optional<bool> chart_avg;                      // chart panes only
};

struct PaneViewMenuContext {
  PaneId pane = 0;
  const PaneViewMenuInput* input = nullptr;
  const present::MapColouringChoices* colouring = nullptr;  // map panes only
  present::PaneTimeWindow track_range_window;  // the pane's own window, for the track range section
  present::PaneTimeWindow window_editor;       // none when the header shows the window badges
  const present::BearingChoices* bearing = nullptr;  // none when the header shows the bearing badge
  const platform::GuiFonts* fonts = nullptr;
};

// The menu's contents; call inside the open popup.
void pane_view_menu(const PaneViewMenuContext& menu, std::vector<Action>& actions);

}  // namespace tavio
