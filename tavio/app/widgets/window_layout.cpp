#include "tavio/app/widgets/window_layout.h"

#include <imgui_internal.h>

#include <algorithm>

namespace tavio {
namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing;
constexpr float kPanelPaddingX = 8.0f;

}  // namespace

WindowRegions window_regions(PanelRect work_area, float transport_height, float timeline_height,
                             float missing_media_height) {
  WindowRegions regions;
  float bottom = work_area.max.y;
  float top = work_area.min.y;
  // Takes up to `height` points of what is left, from the top or from the bottom.
  const auto take = [&](float height, bool from_bottom) {
    const float h = std::clamp(height, 0.0f, std::max(bottom - top, 0.0f));
    PanelRect rect;
    if (from_bottom) {
      rect = {ImVec2(work_area.min.x, bottom - h), ImVec2(work_area.max.x, bottom)};
      bottom -= h;
    } else {
      rect = {ImVec2(work_area.min.x, top), ImVec2(work_area.max.x, top + h)};
      top += h;
    }
    return rect;
  };
  regions.transport = take(transport_height, true);
  regions.timeline = take(timeline_height, true);
  regions.missing_media = take(missing_media_height, false);
  regions.central = {ImVec2(work_area.min.x, top), ImVec2(work_area.max.x, std::max(bottom, top))};
  return regions;
}

PanelRect gui_work_area() {
  // The area as built so far in this pass: a menu bar drawn before takes its rows at once (the
  // viewport's public work area would follow only in the next pass).
  const auto* viewport = static_cast<const ImGuiViewportP*>(ImGui::GetMainViewport());
  const ImRect area = viewport->GetBuildWorkRect();
  return {area.Min, area.Max};
}

void begin_fixed_panel(const char* id, const PanelRect& rect, ImVec2 padding) {
  ImGui::SetNextWindowPos(rect.min);
  ImGui::SetNextWindowSize(ImVec2(rect.width(), rect.height()));
  // The style's panel fill, opaque.
  ImVec4 fill = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  fill.w = 1.0f;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0.0f, 0.0f));
  ImGui::Begin(id, nullptr, kPanelFlags);
  ImGui::PopStyleVar(4);
  ImGui::PopStyleColor();
}

void begin_edge_panel(const char* id, const PanelRect& rect, bool bottom_bar) {
  begin_fixed_panel(id, rect, ImVec2(kPanelPaddingX, kPanelPaddingY));
  const float line_y = bottom_bar ? rect.min.y + 0.5f : rect.max.y - 0.5f;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.PushClipRectFullScreen();
  list.AddLine(ImVec2(rect.min.x, line_y), ImVec2(rect.max.x, line_y), ImGui::GetColorU32(ImGuiCol_Separator));
  list.PopClipRect();
}

}  // namespace tavio
