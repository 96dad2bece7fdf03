#include "tavio/app/widgets/floating_panel_frame.h"

#include <algorithm>

namespace tavio {

DialogSize export_dialog_size(ImVec2 area) {
  DialogSize size;
  size.width = std::min(std::max(area.x - 24.0f, 1.0f), 460.0f);
  size.height = std::max(area.y - 24.0f, 1.0f);
  size.scroll_height = std::max(size.height - 88.0f - 64.0f, 48.0f);
  return size;
}

bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

bool begin_floating_modal(const char* id, std::optional<float> width, std::optional<float> max_height,
                          bool fixed_height) {
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings;
  if (width && max_height && fixed_height) {
    ImGui::SetNextWindowSize(ImVec2(*width + 2 * kFloatingPanelMargin, *max_height));
  } else {
    const float w = width ? *width + 2 * kFloatingPanelMargin : 0.0f;
    ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0.0f), ImVec2(width ? w : FLT_MAX, max_height.value_or(FLT_MAX)));
    flags |= ImGuiWindowFlags_AlwaysAutoResize;
  }
  // The toolkit reads the dimming colour when it renders the frame, after every pushed colour
  // was popped: it is set in the style itself.
  ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImGui::ColorConvertU32ToFloat4(kModalDim);
  ImGui::PushStyleColor(ImGuiCol_PopupBg, kFloatingPanelFill);
  ImGui::PushStyleColor(ImGuiCol_Border, kFloatingPanelBorder);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, kFloatingPanelRounding);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kFloatingPanelMargin, kFloatingPanelMargin));
  const bool shown = ImGui::BeginPopupModal(id, nullptr, flags);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
  return shown;
}

bool backdrop_clicked() {
  // The press that makes one of the panel's own controls active is not outside it.
  const ImGuiHoveredFlags inside = ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem;
  return ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsWindowHovered(inside) &&
         !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
}

bool floating_panel_frame(const char* id, bool escape_allowed, const std::function<void(const DialogSize&)>& body) {
  const DialogSize size = export_dialog_size(ImGui::GetMainViewport()->WorkSize);
  if (!begin_floating_modal(id, size.width, size.height, true)) return false;
  // A click outside the panel lands on the dimmed backdrop, unless it was on a popup the
  // dialog itself opened.
  const bool close = backdrop_clicked() || (escape_allowed && escape_pressed());
  if (!close) body(size);
  if (close) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return !close;
}

}  // namespace tavio
