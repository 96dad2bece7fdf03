#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string_view>

#include "base/unicode_space.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/menu_check_item.h"
#include "tavio/app/media_window/media_interpretation_bar.h"

namespace tavio {
namespace {

constexpr ImU32 kNoMatchGrey = IM_COL32(150, 150, 150, 255);

struct ZoneRow {
  std::string name;
  std::string right;
  bool known = true;
};

float row_height() { return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y; }

// A row as wide as its name and right-hand text, as the check row lays them out.
float row_width(std::string_view name, std::string_view right) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float width = ImGui::GetFrameHeight() + style.ItemInnerSpacing.x +
                ImGui::CalcTextSize(name.data(), name.data() + name.size()).x;
  if (!right.empty()) width += style.ItemSpacing.x * 2 + ImGui::CalcTextSize(right.data(), right.data() + right.size()).x;
  return width;
}

struct ZoneMenuPass {
  MediaBarView& view;
  const present::PlacingTime reference;
  const bool opening;

  ZoneRow row_of(std::string name, std::string_view label, bool known) const {
    std::string right = present::zone_row_right_text(present::zone_offset_at(name, reference), label);
    return {std::move(name), std::move(right), known};
  }

  // One row; a click fills the zone slot and closes the menu.
  void draw(const ZoneRow& row) {
    ImGui::PushID(row.name.c_str());
    ImGui::BeginDisabled(!row.known);
    const bool shared = view.state.common_zone == row.name;
    const MenuCheckResponse response =
        menu_check_item({row.name.c_str(), shared, row.right.empty() ? nullptr : row.right.c_str()});
    ImGui::EndDisabled();
    ImGui::PopID();
    record_control("media-zone:" + row.name);
    if (!row.known && response.hovered) ImGui::SetTooltip("%s", present::kUnknownZoneHover.data());
    if (opening && shared) ImGui::SetScrollHereY();
    if (response.clicked && row.known) {
      view.slots.zone = row.name;
      ImGui::CloseCurrentPopup();
    }
  }

  // The zones that matter for the selection, then the common zones.
  void zone_list() {
    std::vector<ZoneRow> rows;
    for (const present::ZoneChoice& choice : view.state.zone_choices) {
      rows.push_back(row_of(choice.name, choice.label, choice.known));
    }
    const std::size_t choices = rows.size();
    for (std::string& name : present::common_zone_list(reference, view.state.zone_choices)) {
      rows.push_back(row_of(std::move(name), "", true));
    }
    const bool separated = choices > 0 && rows.size() > choices;
    float width = 0;
    for (const ZoneRow& row : rows) width = std::max(width, row_width(row.name, row.right));
    float content = static_cast<float>(rows.size()) * row_height();
    if (separated) content += ImGui::GetStyle().ItemSpacing.y + 1;
    begin_list(width, content);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (separated && i == choices) ImGui::Separator();
      draw(rows[i]);
    }
    ImGui::EndChild();
  }

  // Every zone the filter finds; only the rows in view are drawn.
  void search_results(std::string_view filter) {
    const std::vector<std::string> found = present::search_zones(filter, reference);
    float width = row_width(present::kNoZoneMatches, "");
    for (const std::string& name : found) width = std::max(width, row_width(name, "+00:00:00"));
    begin_list(width, static_cast<float>(std::max<std::size_t>(found.size(), 1)) * row_height());
    if (found.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, kNoMatchGrey);
      ImGui::TextUnformatted(present::kNoZoneMatches.data(),
                             present::kNoZoneMatches.data() + present::kNoZoneMatches.size());
      ImGui::PopStyleColor();
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(found.size()), row_height());
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        draw(row_of(found[static_cast<std::size_t>(i)], "", true));
      }
    }
    ImGui::EndChild();
  }

  // The list's scroll area: as tall as its rows up to the bound. A row reaches half an item
  // spacing beyond the list's content edge, and its offset is drawn up to that end: a side
  // padding of a whole spacing keeps the offset inside what the list shows.
  static void begin_list(float width, float content) {
    const float bound = present::zone_list_max_height(ImGui::GetIO().DisplaySize.y);
    const float scroll = content > bound ? ImGui::GetStyle().ScrollbarSize : 0.0f;
    const float side = ImGui::GetStyle().ItemSpacing.x;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(side, 0.0f));
    ImGui::BeginChild("zone-list", ImVec2(width + 2.0f * side + scroll, std::min(content, bound)), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
  }
};

}  // namespace

void zone_menu(MediaBarView& view) {
  MediaBarEdit& edit = view.edit;
  const bool opening = !edit.zone_menu_open;
  edit.zone_menu_open = true;
  FontScope font(view.text, proportional(12.0f));

  ImGui::SetNextItemWidth(240);
  if (opening) ImGui::SetKeyboardFocusHere();
  ImGui::InputTextWithHint("##orvan::media-bar-zone-filter", "Filter zones or offsets", &edit.zone_filter);
  record_control("orvan::media-bar-zone-filter");
  ImGui::Separator();

  ZoneMenuPass pass{view, present::zone_reference_time(view.state.reference_time, view.now), opening};
  const std::string_view filter = base::trim_unicode_white_space(edit.zone_filter);
  if (filter.empty()) {
    pass.zone_list();
  } else {
    pass.search_results(filter);
  }
}

}  // namespace tavio
