#include "tavio/app/widgets/popup_escape.h"

#include <imgui_internal.h>

#include "tavio/app/widgets/floating_panel_frame.h"

namespace tavio {

void close_popups_on_escape() {
  if (!escape_pressed()) return;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // The floating panels are modal and keep their own Escape rule: what lies above the last of
  // them closes.
  int keep = 0;
  for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
    const ImGuiWindow* popup = g.OpenPopupStack[level].Window;
    if (popup != nullptr && (popup->Flags & ImGuiWindowFlags_Modal) != 0) keep = level + 1;
  }
  if (keep >= g.OpenPopupStack.Size) return;
  ImGui::ClosePopupToLevel(keep, true);
  consume_escape();
}

void consume_escape() {
  // A held key that did not go down in this pass reads as not pressed.
  ImGui::GetIO().KeysDownDuration[ImGui::GetKeyIndex(ImGuiKey_Escape)] = 1e-4f;
}

}  // namespace tavio
