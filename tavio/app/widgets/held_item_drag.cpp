/*
 * Reads this pass's mouse delta for a held item, except on activation.
 */
#include "tavio/app/widgets/held_item_drag.h"

namespace tavio {

ImVec2 held_item_drag() {
  if (!ImGui::IsItemActive() || ImGui::IsItemActivated()) return ImVec2(0, 0);
  return ImGui::GetIO().MouseDelta;
}

}  // namespace tavio
