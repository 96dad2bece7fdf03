// The badges of map and chart pane headers and the choice lists their popups and the ⚙ menu
// share. Texts and rows come from present/map/header_badge_rows; every choice appends an action.

#include "tavio/app/panes/header_badges.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "present/map/header_badge_rows.h"
#include "present/panes/pane_header_layout.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/panes/pane_menus.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

constexpr float kBadgeTextSize = 11.0f;
constexpr float kMenuTitleSize = 11.0f;
constexpr float kWindowMenuWidth = 150.0f;

// A framed button of the slot's width; true when clicked.
bool badge(const char* id, const std::string& text, float slot_width, const platform::GuiFonts* fonts,
           const std::string& hover) {
  // The item spacing is taken off the width, so the button plus the gap to the next item fills
  // exactly one slot.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  FontScope font(fonts, kBadgeTextSize);
  ImGui::PushID(id);
  const bool clicked = ImGui::Button(text.c_str(), ImVec2(slot_width - spacing, ImGui::GetFrameHeight()));
  ImGui::PopID();
  // The traced name is the badge's current text, which changes with the pane's settings.
  note_item(text);
  // Also under a name that stays while the badge's text follows the pane.
  record_control(std::string("pane:") + id);
  // The hover text is always shown as enabled, because a badge itself is never disabled.
  item_hover_text(true, hover);
  return clicked;
}

// A check row drawn disabled when it cannot be chosen, with the hover text of its state.
bool choice_row(const present::ChoiceRow& row) {
  // A disabled row still draws and shows its disabled hover text, but its click is dropped by the
  // return below.
  ImGui::BeginDisabled(!row.enabled);
  const bool clicked = traced_check_item(row.label.c_str(), row.checked, row.right_text.empty() ? nullptr : row.right_text.c_str());
  item_hover_text(row.enabled, row.hover, row.disabled_hover);
  ImGui::EndDisabled();
  return clicked && row.enabled;
}

void title_line(const std::string& text, const platform::GuiFonts* fonts) {
  FontScope font(fonts, kMenuTitleSize);
  traced_label(text.c_str());
}

// Only the chosen side changes, through window_with_side. The window's kind is kept, and it falls
// back to MapTail when unset, cast to the byte the action carries.
action::SetPaneTimeWindow window_action(PaneId pane, const present::PaneTimeWindow& window, int side, double value) {
  const present::TimeWindow w = present::window_with_side(window.before, window.after, side, value);
  const auto which = static_cast<std::uint8_t>(window.which.value_or(present::TimeWindowKind::MapTail));
  return action::SetPaneTimeWindow{pane, w.before_secs, w.after_secs, which};
}

void window_editor(PaneId pane, const present::PaneTimeWindow& window, int side, bool with_field,
                   const platform::GuiFonts* fonts, std::vector<Action>& actions) {
  title_line(present::time_window_editor_title(side), fonts);
  // Row i stands for present::kWindowPresets[i], so the rows and the presets must come in the same
  // order and count.
  const auto rows = present::time_window_preset_rows(window.before, window.after, side);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Presets leave the menu open.
    ImGui::PushItemFlag(ImGuiItemFlags_SelectableDontClosePopup, true);
    const bool chosen = choice_row(rows[i]);
    ImGui::PopItemFlag();
    if (chosen) actions.push_back(window_action(pane, window, side, present::kWindowPresets[i]));
  }
  // Without the field, the editor ends after the preset rows.
  if (!with_field) return;
  ImGui::Separator();
  const double current = side == 0 ? window.before : window.after;
  // The current side is rounded and held to 0..86400 seconds so it fits the integer field. For
  // example, 90.6 s shows as 91.
  int seconds = static_cast<int>(std::clamp(std::round(current), 0.0, 86400.0));
  const int before_edit = seconds;
  ImGui::SetNextItemWidth(110);
  ImGui::DragInt("##seconds", &seconds, 1.0f, 0, 86400, "%d s", ImGuiSliderFlags_AlwaysClamp);
  note_item("seconds");
  // Typed values are clamped again before the comparison, so the action never carries a value
  // outside the field's range.
  seconds = std::clamp(seconds, 0, 86400);
  // An action is appended only when the value changed this frame. Dragging 91 to 95 appends a
  // SetPaneTimeWindow with 95 on that side.
  if (seconds != before_edit) actions.push_back(window_action(pane, window, side, seconds));
}

}  // namespace

void map_bearing_badge(PaneId pane, const present::BearingChoices& bearing, const platform::GuiFonts* fonts,
                       std::vector<Action>& actions) {
  // The badge shows the bearing in force at kBearingBadgeWidth, and a click opens the popup under
  // the id "map-bearing".
  if (badge("bearing-badge", present::format_bearing_label(bearing.bearing_in_force), present::kBearingBadgeWidth, fonts,
            present::map_bearing_badge_hover(bearing))) {
    ImGui::OpenPopup("map-bearing");
  }
  // The popup call follows the badge on every frame, under the same id that the click opens.
  map_bearing_popup("map-bearing", pane, bearing, fonts, actions);
}

void time_window_badge(PaneId pane, const present::PaneTimeWindow& window, int side, const platform::GuiFonts* fonts,
                       std::vector<Action>& actions) {
  // The popup id doubles as the badge id, so the before and after badges never share an id or a
  // popup.
  const char* popup = side == 0 ? "window-before" : "window-after";
  const auto kind = window.which.value_or(present::TimeWindowKind::MapTail);
  // Each side takes half of kWindowBadgesWidth, so the two badges share one window-badges slot.
  if (badge(popup, present::time_window_badge_text(side, window.before, window.after), present::kWindowBadgesWidth / 2,
            fonts, present::time_window_badge_hover(side, kind))) {
    ImGui::OpenPopup(popup);
  }
  // The popup is at least kWindowMenuWidth wide, with no upper limit.
  ImGui::SetNextWindowSizeConstraints(ImVec2(kWindowMenuWidth, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginPopup(popup)) {
    // Here the editor includes the seconds field.
    window_editor(pane, window, side, true, fonts, actions);
    ImGui::EndPopup();
  }
}

void track_range_badge(PaneId pane, const std::string& label, present::MapRange range,
                       const present::PaneTimeWindow& window, const platform::GuiFonts* fonts,
                       std::vector<Action>& actions) {
  // The range badge takes the whole kWindowBadgesWidth slot.
  if (badge("range-badge", label, present::kWindowBadgesWidth, fonts, present::track_range_badge_hover(label))) {
    ImGui::OpenPopup("track-range");
  }
  track_range_popup("track-range", pane, range, window.before, window.after, fonts, actions);
}

// Row i maps to present::kBearingOrder[i]. Choosing a row appends SetMapBearing and closes the
// enclosing popup.
void map_bearing_choices(PaneId pane, const present::BearingChoices& bearing, std::vector<Action>& actions) {
  const auto rows = present::map_bearing_rows(bearing);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (choice_row(rows[i])) {
      actions.push_back(action::SetMapBearing{pane, present::kBearingOrder[i]});
      ImGui::CloseCurrentPopup();
    }
  }
}

// Row i maps to present::kRangeOrder[i]. Choosing a row appends SetMapRange and closes the
// enclosing popup.
void track_range_choices(PaneId pane, present::MapRange range, double before, double after,
                         std::vector<Action>& actions) {
  const auto rows = present::track_range_rows(range, before, after);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (choice_row(rows[i])) {
      actions.push_back(action::SetMapRange{pane, present::kRangeOrder[i]});
      ImGui::CloseCurrentPopup();
    }
  }
}

// This is the same editor as the badge popup's, with the seconds field left out.
void time_window_editor(PaneId pane, const present::PaneTimeWindow& window, int side, const platform::GuiFonts* fonts,
                        std::vector<Action>& actions) {
  window_editor(pane, window, side, false, fonts, actions);
}

}  // namespace tavio
