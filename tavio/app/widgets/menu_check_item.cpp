/*
 * Draws a menu row with a check column: a dummy square, then a frameless selectable for the label
 * and right-hand text, with the right text and the tick or dash painted over afterwards. The
 * response carries the click, the hover (also when disabled) and the rectangle from the column's
 * left to the row's right. Both mark helpers use the same inset, so tick and dash line up.
 */
#include "tavio/app/widgets/menu_check_item.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "tavio/app/widgets/menu_item_hover.h"

namespace tavio {

void paint_check_mark(ImDrawList& list, ImVec2 min, float side, ImU32 colour) {
  // The inner square of a check box of that side, as the toolkit insets its own mark.
  const float pad = std::max(1.0f, std::floor(side / 6.0f));
  const float inner = side - 2.0f * pad;
  const float thickness = std::max(inner / 5.0f, 1.0f);
  // Nothing is drawn when the inset leaves no room (side 2 gives inner 0) or the colour is fully
  // transparent.
  if (inner <= 0.0f || (colour & IM_COL32_A_MASK) == 0) return;
  const ImVec2 centre(min.x + side * 0.5f, min.y + side * 0.5f);
  const float left = centre.x - inner * 0.5f;
  const float right = centre.x + inner * 0.5f;
  const float top = centre.y - inner * 0.5f;
  const float bottom = centre.y + inner * 0.5f;
  // The tick runs from the inner square's left middle down to its bottom centre and up to its top
  // right corner.
  const ImVec2 points[] = {ImVec2(left, centre.y), ImVec2(centre.x, bottom), ImVec2(right, top)};
  list.AddPolyline(points, 3, colour, ImDrawFlags_None, thickness);
}

void paint_check_dash(ImDrawList& list, ImVec2 min, float side, ImU32 colour) {
  const float pad = std::max(1.0f, std::floor(side / 6.0f));
  const float inner = side - 2.0f * pad;
  if (inner <= 0.0f || (colour & IM_COL32_A_MASK) == 0) return;
  const float thickness = std::max(inner / 5.0f, 1.0f);
  const float y = min.y + side * 0.5f;
  // The dash keeps a fifth of the inner width clear at each end.
  list.AddLine(ImVec2(min.x + pad + inner * 0.2f, y), ImVec2(min.x + side - pad - inner * 0.2f, y), colour, thickness);
}

MenuCheckResponse menu_check_item(const MenuCheckRow& row) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float side = ImGui::GetFrameHeight();
  // Read from the current item flags, so a row inside a disabled block paints its mark in the
  // disabled colour.
  const bool disabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;

  // The check column.
  ImGui::Dummy(ImVec2(side, side));
  const ImVec2 column_min = ImGui::GetItemRectMin();
  ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);

  // The row: the menu's own frameless button, never drawn selected, wide enough for the label
  // and the right-hand text, and reaching the menu's right edge.
  const float label_width = ImGui::CalcTextSize(row.label, nullptr, true).x;
  const float right_width = row.right_text ? ImGui::CalcTextSize(row.right_text).x : 0.0f;
  const float gap = row.right_text ? style.ItemSpacing.x * 2.0f : 0.0f;
  if (row.label_colour) ImGui::PushStyleColor(ImGuiCol_Text, *row.label_colour);
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.0f, 0.5f));
  MenuCheckResponse response;
  {
    const MenuItemHover hover;
    response.clicked = ImGui::Selectable(row.label, false, ImGuiSelectableFlags_SpanAvailWidth,
                                         ImVec2(label_width + gap + right_width, side));
  }
  ImGui::PopStyleVar();
  if (row.label_colour) ImGui::PopStyleColor();
  response.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  response.min = column_min;
  response.max = ImGui::GetItemRectMax();

  ImDrawList& list = *ImGui::GetWindowDrawList();
  if (row.right_text) {
    // Right-aligned to the row's end and centred vertically in the frame height.
    const ImVec2 at(response.max.x - right_width, column_min.y + (side - ImGui::GetTextLineHeight()) * 0.5f);
    list.AddText(at, ImGui::GetColorU32(ImGuiCol_TextDisabled), row.right_text);
  }
  const ImU32 mark = ImGui::GetColorU32(disabled ? ImGuiCol_TextDisabled : ImGuiCol_Text);
  if (row.ticked) {
    paint_check_mark(list, column_min, side, mark);
  } else if (row.partly) {
    paint_check_dash(list, column_min, side, mark);
  }
  return response;
}

}  // namespace tavio
