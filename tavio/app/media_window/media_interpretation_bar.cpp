/*
 * Draws the interpretation bar as one row: captions, two menu buttons whose popups are drawn right
 * after them, and two text fields. The pass's bar state gives what is shown. The window's
 * MediaBarEdit keeps typed text and the zone menu's filter between passes. Applied changes go only
 * into view.slots, and each change is filled only when a field finishes editing with input that
 * settles or when a menu row is clicked.
 */
#include "tavio/app/media_window/media_interpretation_bar.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string_view>

#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/hover_text.h"
#include "tavio/app/widgets/menu_check_item.h"

namespace tavio {
namespace {

constexpr ImU32 kCaptionGrey = IM_COL32(150, 150, 150, 255);
constexpr ImU32 kChoiceText = IM_COL32(225, 225, 225, 255);
constexpr float kGap = 12.0f;
constexpr const char* kSourcePopup = "orvan::media-bar-source-popup";
constexpr const char* kZonePopup = "orvan::media-bar-zone-popup";

void media_bar_caption(const GuiText& text, const char* caption, bool first) {
  // The first caption starts the row; each later one sits kGap after the control before it.
  if (!first) ImGui::SameLine(0, kGap);
  FontScope font(text, proportional(12.0f));
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, kCaptionGrey);
  ImGui::TextUnformatted(caption);
  ImGui::PopStyleColor();
  // The control that follows is placed on the same line as its caption.
  ImGui::SameLine();
}

// A button showing `shown` that opens `popup` below itself.
void menu_button(const std::string& shown, const char* id, float width, bool enabled, std::string_view hover,
                 const char* popup) {
  ImGui::BeginDisabled(!enabled);
  // The text after "###" is the ID, so the button's ID and its popup state stay the same while the
  // shown label changes.
  const bool clicked = ImGui::Button((shown + "###" + id).c_str(), ImVec2(width, 0));
  ImGui::EndDisabled();
  record_control(id);
  hover_text(hover, ImGuiHoveredFlags_AllowWhenDisabled);
  if (clicked && enabled) {
    ImGui::OpenPopup(popup);
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y));
  }
}

// The Time Source menu's rows. Its font is taken inside the menu's popup and given back before
// the popup ends: the toolkit checks at the popup's end that it pushed no font it did not pop.
void time_source_choices(MediaBarView& view) {
  FontScope font(view.text, proportional(12.0f));
  const std::vector<present::SourceChoice>& choices = view.state.source_choices;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const present::SourceChoice& choice = choices[i];
    ImGui::PushID(static_cast<int>(i));
    const MenuCheckResponse response =
        menu_check_item({choice.label.c_str(), choice.state == present::CheckState::All, choice.time_text.c_str(),
                         kChoiceText, choice.state == present::CheckState::Some});
    ImGui::PopID();
    if (response.clicked) {
      view.slots.source = action::TimeSourceChange{choice.source, choice.reading};
      ImGui::CloseCurrentPopup();
    }
  }
  // The separator only divides real choices from "Custom Time", so it is skipped when there are
  // none.
  if (!choices.empty()) ImGui::Separator();
  const present::CheckState custom = view.state.custom_state;
  if (menu_check_item({"Custom Time", custom == present::CheckState::All, nullptr, std::nullopt,
                       custom == present::CheckState::Some})
          .clicked) {
    view.slots.custom_time = true;
    ImGui::CloseCurrentPopup();
  }
}

void time_source_menu(MediaBarView& view) {
  ImGui::SetNextWindowSizeConstraints(ImVec2(460, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup(kSourcePopup)) return;
  time_source_choices(view);
  ImGui::EndPopup();
}

// A text field showing the typed text, else the state's; typed text is applied when editing
// ends. Gives true when the field's editing ended in this pass.
bool bar_field(const GuiText& text, const char* id, const char* hint, float width, std::optional<std::string>& typed,
               const std::string& shown) {
  FontScope font(text, proportional(12.0f));
  // Text the user has typed wins over the state's value, so a state change between passes does not
  // overwrite an edit in progress.
  std::string buffer = typed.value_or(shown);
  ImGui::SetNextItemWidth(width);
  ImGui::InputTextWithHint((std::string("##") + id).c_str(), hint, &buffer);
  // Only an actual edit stores typed text; merely focusing the field leaves typed empty.
  if (ImGui::IsItemEdited()) typed = buffer;
  record_control(id);
  return ImGui::IsItemDeactivated();
}

}  // namespace

void media_interpretation_bar(MediaBarView& view) {
  const present::MediaBarState& state = view.state;
  MediaBarEdit& edit = view.edit;

  media_bar_caption(view.text, "Time Source", true);
  menu_button(state.source_label, "orvan::media-bar-source-menu", 220, state.enabled,
              "Which detected timestamp places the selected files on the timeline", kSourcePopup);
  time_source_menu(view);

  if (state.show_file_time) {
    media_bar_caption(view.text, "File Time", false);
    if (bar_field(view.text, "orvan::media-bar-file-time", "YYYY-MM-DD HH:MM:SS.mmm", 180, edit.file_time_input,
                  state.file_time_text)) {
      // The slot is filled only when settling the typed text gives a time; otherwise nothing is
      // applied.
      if (auto time = settle_file_time_input(edit.file_time_input)) view.slots.file_time = *time;
    }
    hover_text(
        "The wall clock the selected files are placed at, in their own time zone. Press Enter to apply.");
  } else {
    // While the field is hidden its typed text is dropped, so it shows the state's value when it
    // returns.
    edit.file_time_input.reset();
  }

  media_bar_caption(view.text, "Time Zone", false);
  menu_button(state.zone_label, "orvan::media-bar-zone-menu", 180, state.enabled,
              "The time zone the selected files' File Time is read in", kZonePopup);
  ImGui::SetNextWindowSizeConstraints(ImVec2(300, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginPopup(kZonePopup)) {
    zone_menu(view);
    ImGui::EndPopup();
  } else {
    // Once the popup is closed, the open flag and the filter are cleared, so reopening the menu
    // starts unfiltered.
    edit.zone_menu_open = false;
    edit.zone_filter.clear();
  }

  media_bar_caption(view.text, "Offset (s)", false);
  ImGui::BeginDisabled(!state.enabled);
  const bool offset_ended =
      bar_field(view.text, "orvan::media-bar-offset", "", 56, edit.offset_input, state.offset_text);
  ImGui::EndDisabled();
  hover_text("How far the selected files are shifted from their File Time. Seconds, or [-]HH:MM:SS. Press "
                   "Enter to apply.",
                   ImGuiHoveredFlags_AllowWhenDisabled);
  // A field that ends while disabled applies nothing.
  if (offset_ended && state.enabled) {
    if (auto seconds = settle_offset_input(edit.offset_input)) view.slots.offset = *seconds;
  }
}

}  // namespace tavio
