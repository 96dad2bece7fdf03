/*
 * Builds the settings window's single GUI pass: a fixed panel over the work area with a margin and
 * dark fill, holding a scroll child that draws the settings sections. Escape first closes open
 * popups, then reports a close request to the caller.
 */
#include "tavio/app/chrome/settings_window_ui.h"

#include "tavio/app/widgets/floating_panel_frame.h"
#include "tavio/app/widgets/popup_escape.h"
#include "tavio/app/chrome/panel_seams.h"
#include "tavio/app/widgets/window_layout.h"

namespace tavio {
namespace {

constexpr float kSettingsMargin = 16.0f;
constexpr ImU32 kSettingsFill = IM_COL32(24, 24, 24, 255);

void settings_scroll_body(App& app, const GuiText& text) { settings_sections(app, text); }

void settings_window_body(App& app, const GuiText& text) {
  // A size of (0,0) fills the rest of the panel, so the sections scroll inside it.
  ImGui::BeginChild("settings-scroll", ImVec2(0, 0), false);
  settings_scroll_body(app, text);
  ImGui::EndChild();
}

}  // namespace

void settings_window_ui(App& app, const GuiText& text, bool& close) {
  // Escape over the colour picker closes the picker alone.
  close_popups_on_escape();
  if (escape_pressed()) close = true;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, kSettingsFill);
  begin_fixed_panel("settings", gui_work_area(), ImVec2(kSettingsMargin, kSettingsMargin));
  // The fill is read when the panel begins, so popping it at once keeps it off any window opened
  // in the body.
  ImGui::PopStyleColor();
  settings_window_body(app, text);
  ImGui::End();
}

}  // namespace tavio
