#pragma once
// The hover text of the media window's controls: shown while the last item is hovered.

#include <imgui.h>

#include <string_view>

namespace tavio {

inline void media_hover_text(std::string_view text, ImGuiHoveredFlags flags = 0) {
  if (!ImGui::IsItemHovered(flags)) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

}  // namespace tavio
