// Places held for the map and chart badges until they are built: each keeps its slot's width
// so the header's other controls stand where they will, and offers nothing.

#include "tavio/app/panes/header_badges.h"

#include <imgui.h>

#include "present/panes/pane_header_layout.h"

namespace tavio {
namespace {

void hold_place(float slot_width) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  ImGui::Dummy(ImVec2(slot_width - spacing, ImGui::GetFrameHeight()));
}

}  // namespace

void map_bearing_badge(PaneId, const present::BearingChoices&, const platform::GuiFonts*, std::vector<Action>&) {
  hold_place(present::kBearingBadgeWidth);
}

void time_window_badge(PaneId, const present::PaneTimeWindow&, int, const platform::GuiFonts*,
                       std::vector<Action>&) {
  hold_place(present::kWindowBadgesWidth / 2);
}

void track_range_badge(PaneId, const std::string&, present::MapRange, const present::PaneTimeWindow&,
                       const platform::GuiFonts*, std::vector<Action>&) {
  hold_place(present::kWindowBadgesWidth);
}

void map_bearing_choices(PaneId, const present::BearingChoices&, std::vector<Action>&) {}
void track_range_choices(PaneId, present::MapRange, double, double, std::vector<Action>&) {}
void time_window_editor(PaneId, const present::PaneTimeWindow&, int, std::vector<Action>&) {}

}  // namespace tavio
