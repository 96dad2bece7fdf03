/*
 * Draws the media pane's header controls: the time-offset toggle and its menu item, the files
 * icon, the export button, and the overflow menu's entries. None acts directly; each pushes an
 * Action into the caller's vector and records its control name. The width helpers measure the
 * glyph at the same icon font size the buttons use, so the header can reserve their space before
 * drawing.
 */
#include "tavio/app/panes/media/media_header_controls.h"

#include <imgui.h>

#include <cstdint>

#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/widgets/hover_text.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

constexpr float kHeaderIconSize = 12.0f;
// The same id must open the popup and begin it, or the menu never shows.
constexpr const char* kExportMenuId = "media-export-menu";
constexpr const char* kExportGlyph = "\u2B07";
constexpr const char* kFilesHover = "Show this media group's files \u2014 names, times and offsets";
constexpr const char* kOffsetGlyph = "\u2194";

void offset_hover(bool open, bool enabled) {
  if (!enabled) {
    // AllowWhenDisabled lets the reason show over a greyed-out control.
    hover_text("This media group has no files to line up", ImGuiHoveredFlags_AllowWhenDisabled);
  } else if (open) {
    hover_text("Close the time offset adjuster", ImGuiHoveredFlags_AllowWhenDisabled);
  } else {
    hover_text("Adjust this media group's time offset \u2014 nudge the footage along the timeline to line it up with "
               "the data", ImGuiHoveredFlags_AllowWhenDisabled);
  }
}

Action export_action(present::ExportEntryKind kind, const std::string& key) {
  switch (kind) {
    case present::ExportEntryKind::ManeuverClips: return action::ExportManeuverClips{key};
    case present::ExportEntryKind::Photo: return action::ExportPhoto{key};
    case present::ExportEntryKind::AllPhotos: return action::ExportAllPhotos{key};
    // Video, and any value outside the enum, exports the video.
    case present::ExportEntryKind::Video: break;
  }
  return action::ExportVideo{key};
}

float glyph_button_width(const platform::GuiFonts& fonts, const char* glyph) {
  FontScope font(fonts, kHeaderIconSize);
  // A button is its label's width plus frame padding on both sides, so this matches the button
  // drawn at kHeaderIconSize.
  return ImGui::CalcTextSize(glyph).x + ImGui::GetStyle().FramePadding.x * 2;
}

// The icon's stroke follows its interaction state, as text on a button would.
ImU32 icon_stroke(bool hovered, bool held) {
  if (held) return opaque_rgb(255, 255, 255);
  if (hovered) return opaque_rgb(240, 240, 240);
  return opaque_rgb(180, 180, 180);
}

}  // namespace

void time_offset_toggle(const platform::GuiFonts& fonts, PaneId pane, const std::string& title, bool open,
                        bool enabled, std::vector<Action>& actions) {
  ImGui::PushID("offset-toggle");
  // While the adjuster is open, the button's normal colour becomes its pressed colour so it reads
  // as held down. The matching pop runs only under the same condition.
  if (open) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
  ImGui::BeginDisabled(!enabled);
  bool clicked = false;
  {
    FontScope font(fonts, kHeaderIconSize);
    clicked = ImGui::Button(kOffsetGlyph);
  }
  ImGui::EndDisabled();
  record_control("pane:offset-toggle");
  // Recorded under both a generic name and one qualified by the pane title, so either can find the
  // control.
  record_control("pane:offset-toggle:" + title);
  if (open) ImGui::PopStyleColor();
  offset_hover(open, enabled);
  // The enabled test keeps a disabled toggle from adding an action.
  if (enabled && clicked) actions.push_back(action::ToggleOffsetAdjuster{pane});
  ImGui::PopID();
}

float time_offset_toggle_width(const platform::GuiFonts& fonts) { return glyph_button_width(fonts, kOffsetGlyph); }

void time_offset_menu_item(PaneId pane, bool open, bool enabled, std::vector<Action>& actions) {
  ImGui::BeginDisabled(!enabled);
  const bool clicked = traced_check_item("\u2194 Time offset", open);
  ImGui::EndDisabled();
  offset_hover(open, enabled);
  if (enabled && clicked) append_and_close(actions, action::ToggleOffsetAdjuster{pane});
}

void media_files_button(PaneId pane, const std::string& key, std::vector<Action>& actions) {
  // The pane id is used as the id seed, so the same widget name in different panes does not clash.
  ImGui::PushID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(pane)));
  const bool clicked =
      ImGui::InvisibleButton("pane_media_window_icon", ImVec2(kMediaFilesIconWidth, kMediaFilesIconHeight));
  record_control("pane:media-files");
  const bool hovered = ImGui::IsItemHovered();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  // The invisible button takes the clicks. The icon is drawn by hand: a rounded outline and three
  // lines inset 2.5 from each side, 3, 5.6 and 8.2 from the top.
  if (ImGui::IsItemVisible()) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 stroke = icon_stroke(hovered, ImGui::IsItemActive());
    list->AddRect(min, max, stroke, 2.0f, 0, 1.0f);
    for (float dy : {3.0f, 5.6f, 8.2f}) {
      list->AddLine(ImVec2(min.x + 2.5f, min.y + dy), ImVec2(max.x - 2.5f, min.y + dy), stroke, 1.0f);
    }
  }
  hover_text(kFilesHover, ImGuiHoveredFlags_AllowWhenDisabled);
  if (clicked) actions.push_back(action::OpenMediaWindow{key});
  ImGui::PopID();
}

void media_pane_export_menu(const present::HeaderExportState& state, const std::string& key,
                            std::vector<Action>& actions) {
  for (const present::ExportMenuEntry& entry : present::media_export_menu_entries(state)) {
    if (entry.separator_before) ImGui::Separator();
    // A menu item closes its popup when clicked; a disabled one cannot be.
    const bool clicked = ImGui::MenuItem(entry.label.c_str(), nullptr, false, entry.enabled);
    record_control("pane:export:" + entry.label);
    if (clicked) actions.push_back(export_action(entry.kind, key));
    // Disabled entries explain on hover why they cannot be chosen.
    if (!entry.enabled) hover_text(entry.disabled_hover, ImGuiHoveredFlags_AllowWhenDisabled);
  }
}

float media_export_control_width(const platform::GuiFonts& fonts) { return glyph_button_width(fonts, kExportGlyph); }

void media_controls_menu_items(const std::string& key, const std::optional<present::HeaderExportState>& export_state,
                               std::vector<Action>& actions) {
  if (traced_button("Media\u2026")) append_and_close(actions, action::OpenMediaWindow{key});
  item_hover_text(true, kFilesHover);
  // Without export state the menu offers only the media window.
  if (!export_state) return;
  ImGui::Separator();
  for (const present::ExportMenuEntry& entry : present::export_entries_in_more_menu(*export_state)) {
    if (entry.separator_before) ImGui::Separator();
    ImGui::BeginDisabled(!entry.enabled);
    const bool clicked = traced_button(entry.label.c_str());
    ImGui::EndDisabled();
    item_hover_text(entry.enabled, {}, entry.disabled_hover);
    if (clicked && entry.enabled) append_and_close(actions, export_action(entry.kind, key));
  }
}

void media_export_control(const platform::GuiFonts& fonts, const present::HeaderExportState& state,
                          const std::string& key, std::vector<Action>& actions) {
  const bool enabled = present::export_control_enabled(state);
  const bool menu = present::export_uses_menu(state);
  ImGui::BeginDisabled(!enabled);
  bool clicked = false;
  {
    FontScope font(fonts, kHeaderIconSize);
    clicked = ImGui::Button(kExportGlyph);
  }
  ImGui::EndDisabled();
  record_control("pane:export");
  if (menu) {
    hover_text("Export video, clips or photos with the metrics overlay\u2026", ImGuiHoveredFlags_AllowWhenDisabled);
    // With a menu, the button only opens the popup. BeginPopup then draws it each frame for as
    // long as it stays open.
    if (clicked && enabled) ImGui::OpenPopup(kExportMenuId);
    if (ImGui::BeginPopup(kExportMenuId)) {
      media_pane_export_menu(state, key, actions);
      ImGui::EndPopup();
    }
    return;
  }
  hover_text(enabled ? "Export this video with the metrics overlay\u2026" : "Nothing to export from this media group", ImGuiHoveredFlags_AllowWhenDisabled);
  // A single choice exports the video straight away, with no popup.
  if (clicked && enabled) actions.push_back(action::ExportVideo{key});
}

}  // namespace tavio
