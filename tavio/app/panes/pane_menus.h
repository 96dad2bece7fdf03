#pragma once
// The small menus of a pane header: the "…" layout menu of a narrow header, the kind picker's
// list, and the popups of the track range and map bearing badges.

#include <optional>
#include <string>
#include <vector>

#include "present/layout/pane_state.h"
#include "present/panes/header_inputs.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

// Split top / bottom, split left / right, open in a new window, close; call inside the popup.
void pane_layout_menu(PaneId pane, const std::optional<std::string>& media_key, std::vector<Action>& actions);

// The document's media groups, then Map, Chart, Number and Comments; call inside the list.
void pane_kind_menu(const std::vector<present::MediaRef>& media_refs, const present::PaneContent& content,
                    PaneId pane, std::vector<Action>& actions);

// The badge popups, opened with ImGui::OpenPopup(popup_id) by their badge; each draws while
// its popup is open, at least 170 and 190 points wide.
void track_range_popup(const char* popup_id, PaneId pane, present::MapRange range, double before, double after,
                       const platform::GuiFonts* fonts, std::vector<Action>& actions);
void map_bearing_popup(const char* popup_id, PaneId pane, const present::BearingChoices& bearing,
                       const platform::GuiFonts* fonts, std::vector<Action>& actions);

}  // namespace tavio
