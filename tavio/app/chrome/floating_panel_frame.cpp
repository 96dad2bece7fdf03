/*
 * Sizes and frames the modal floating panels. export_dialog_size derives a panel size from the
 * viewport's work area. floating_panel_frame opens, centres and styles a modal popup around a
 * caller's body, and closes it on Escape or a backdrop click. The body gets the derived size and
 * runs only in frames where the panel stays open.
 */
#include "tavio/app/chrome/floating_panel_frame.h"

#include <algorithm>

namespace tavio {

DialogSize export_dialog_size(ImVec2 area) {
  DialogSize size;
  // The width leaves 12 points on each side and stays between 1 and 460: a 1000×700 area gives
  // width 460, height 676 and scroll height 676 − 88 − 64 = 524.
  size.width = std::min(std::max(area.x - 24.0f, 1.0f), 460.0f);
  size.height = std::max(area.y - 24.0f, 1.0f);
  size.scroll_height = std::max(size.height - 88.0f - 64.0f, 48.0f);
  return size;
}

// Passing false turns off key repeat, so holding Escape counts as one press.
bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

bool floating_panel_frame(const char* id, bool escape_allowed, const std::function<void(const DialogSize&)>& body) {
  // The popup is reopened whenever it is closed, so a caller only has to call this in every frame
  // the panel should show.
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const DialogSize size = export_dialog_size(viewport->WorkSize);
  ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // The window width adds the margin on both sides of the content width, because the window
  // padding pushed below is that same margin.
  ImGui::SetNextWindowSize(ImVec2(size.width + 2 * kFloatingPanelMargin, size.height));
  ImGui::PushStyleColor(ImGuiCol_PopupBg, kFloatingPanelFill);
  ImGui::PushStyleColor(ImGuiCol_Border, kFloatingPanelBorder);
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, kModalDim);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, kFloatingPanelRounding);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kFloatingPanelMargin, kFloatingPanelMargin));
  const bool shown = ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  // The style pushes cover only BeginPopupModal, so the body draws with the normal style.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(3);
  if (!shown) return false;
  // A click outside the panel lands on the dimmed backdrop, unless it was on a popup the
  // dialog itself opened.
  const bool backdrop_clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                                !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) &&
                                !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  const bool close = backdrop_clicked || (escape_allowed && escape_pressed());
  // In a closing frame the body is skipped, and the false return tells the caller the panel
  // closed.
  if (!close) body(size);
  if (close) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return !close;
}

}  // namespace tavio
