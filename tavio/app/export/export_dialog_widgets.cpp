/*
 * Small drawing helpers shared by the export dialog's sections. Each text helper also records its
 * text through note_item or traced_label, so a traced pass can find it. The weak and error
 * variants push a text colour only around the shared wrapped label, then pop it again.
 */
#include "tavio/app/export/export_dialog_widgets.h"

#include <imgui_internal.h>

#include <algorithm>

#include "tavio/app/widgets/traced_items.h"

namespace tavio::export_ui {

void gap(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

void section_heading(const char* heading, bool gap_after) {
  gap(12.0f);
  traced_label(heading);
  if (gap_after) gap(4.0f);
}

void wrapped_label(const std::string& text) {
  ImGui::TextWrapped("%s", text.c_str());
  note_item(text);
}

void weak_text(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  wrapped_label(text);
  ImGui::PopStyleColor();
}

void error_text(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
  wrapped_label(text);
  ImGui::PopStyleColor();
}

void combo_width() { ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x, 400.0f)); }

void export_hover(const char* text) {
  // Reads ImGui's internal record of the last drawn item to learn whether it was drawn inside a
  // BeginDisabled block, so this must be called right after the item it describes.
  const bool disabled = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
  item_hover_text(!disabled, text, text);
}

}  // namespace tavio::export_ui
