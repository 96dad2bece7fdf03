#include "tavio/app/panes/pane_header_bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include "present/panes/pane_header_layout.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

constexpr ImU32 kHeaderFill = IM_COL32(24, 24, 24, 255);
constexpr ImU32 kHeaderLine = IM_COL32(48, 48, 48, 255);
constexpr ImU32 kDropHighlight = IM_COL32(120, 160, 255, 255);

// The pane id of a pane-header payload, or none for any other drag.
std::optional<PaneId> payload_pane(const ImGuiPayload* payload) {
  if (payload == nullptr || !payload->IsDataType(kPanePayload) || payload->DataSize != sizeof(PaneId)) {
    return std::nullopt;
  }
  PaneId pane = 0;
  std::memcpy(&pane, payload->Data, sizeof pane);
  return pane;
}

void drag_handle(present::Rect header, PaneId pane, const std::string& title) {
  if (!(header.width > 0 && header.height > 0)) return;
  ImGui::SetCursorScreenPos(rect_min(header));
  ImGui::PushOverrideID(pane_scoped_id("hdrdrag", pane));
  // Controls drawn later over the strip keep their clicks.
  ImGui::InvisibleButton("##handle", ImVec2(header.width, header.height), ImGuiButtonFlags_AllowItemOverlap);
  ImGui::SetItemAllowOverlap();
  ImGui::PopID();
  const bool hovered = ImGui::IsItemHovered();
  if (ImGui::BeginDragDropSource()) {
    ImGui::SetDragDropPayload(kPanePayload, &pane, sizeof pane);
    ImGui::TextUnformatted(title.c_str());
    ImGui::EndDragDropSource();
  }
  // No grab cursors here: the open hand while hovered, the move cursor while dragged.
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
  } else if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
}

}  // namespace

std::string pane_title(const present::PaneContent& content, const std::vector<present::MediaRef>& media_labels) {
  if (!content.is_media()) return std::string(present::pane_kind_name(content.kind()));
  for (const present::MediaRef& ref : media_labels) {
    if (ref.key == content.media()) return ref.label;
  }
  return content.media();
}

void draw_pane_header_bar(present::Rect header, PaneHeaderInput row, std::vector<Action>& actions) {
  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.AddRectFilled(rect_min(header), rect_max(header), kHeaderFill);
  // The toolkit puts a line's centre half a point past the coordinate: this lands on the bottom row.
  const float line_y = header.y + header.height - 1.0f;
  list.AddLine(ImVec2(header.x, line_y), ImVec2(header.x + header.width, line_y), kHeaderLine, 1.0f);
  drag_handle(header, row.pane, row.title);
  row.row_rect = present::Rect{header.x + 3, header.y + 2, header.width - 6, header.height - 4};
  pane_header_row(row, actions);
}

void pane_drop_zone(present::Rect body, PaneId pane, std::vector<Action>& actions) {
  if (!(body.width > 0 && body.height > 0)) return;
  const ImRect zone(rect_min(body), rect_max(body));
  if (!ImGui::BeginDragDropTargetCustom(zone, pane_scoped_id("panedrop", pane))) return;
  const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(
      kPanePayload, ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect);
  const std::optional<PaneId> dragged = payload_pane(payload);
  if (dragged && *dragged != pane) {
    // A 2-point outline lying inside the body (the toolkit strokes half a point inside the corners).
    ImGui::GetWindowDrawList()->AddRect(ImVec2(body.x + 0.5f, body.y + 0.5f),
                                        ImVec2(body.x + body.width - 0.5f, body.y + body.height - 0.5f),
                                        kDropHighlight, 2.0f, 0, 2.0f);
    if (payload->IsDelivery()) actions.push_back(action::SwapPanes{*dragged, pane});
  }
  ImGui::EndDragDropTarget();
}

}  // namespace tavio
