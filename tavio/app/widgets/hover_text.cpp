/*
 * Draws the text unformatted with an explicit end, so percent signs print as they are.
 */
#include "tavio/app/widgets/hover_text.h"

namespace tavio {

bool hover_text(std::string_view text, ImGuiHoveredFlags flags) {
  if (!ImGui::IsItemHovered(flags)) return false;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
  return true;
}

}  // namespace tavio
