#pragma once
// The badges of map and chart pane headers and the choice lists their popups and the ⚙ menu
// share. The header decides where they go; each badge fills its slot's width, shows how the
// pane is set up and opens a popup menu whose choices append actions.

#include <vector>

#include "present/panes/header_inputs.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

void map_bearing_badge(PaneId pane, const present::BearingChoices& bearing, const platform::GuiFonts* fonts,
                       std::vector<Action>& actions);
// One side (0 before, 1 after) of a pane's time window.
void time_window_badge(PaneId pane, const present::PaneTimeWindow& window, int side, const platform::GuiFonts* fonts,
                       std::vector<Action>& actions);
void track_range_badge(PaneId pane, const std::string& label, present::MapRange range,
                       const present::PaneTimeWindow& window, const platform::GuiFonts* fonts,
                       std::vector<Action>& actions);

void map_bearing_choices(PaneId pane, const present::BearingChoices& bearing, std::vector<Action>& actions);
void track_range_choices(PaneId pane, present::MapRange range, double before, double after,
                         std::vector<Action>& actions);
// The editor of one side of a time window, without the seconds field.
void time_window_editor(PaneId pane, const present::PaneTimeWindow& window, int side, const platform::GuiFonts* fonts,
                        std::vector<Action>& actions);

}  // namespace tavio
