#include "tavio/app/panes/media_pane_status.h"

#include <imgui.h>

#include "tavio/app/panes/pane_widgets.h"

namespace tavio {
namespace {

constexpr ImU32 kQuietText = IM_COL32(120, 120, 120, 255);
constexpr float kMessageSize = 14.0f;

void status_background(present::Rect body) {
  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.AddRectFilled(rect_min(body), rect_max(body), IM_COL32(28, 28, 28, 255), 2.0f);
  // The toolkit strokes half a point inside the corners: the line lies inside the rectangle.
  list.AddRect(rect_min(body), rect_max(body), IM_COL32(55, 55, 55, 255), 2.0f, 0, 1.0f);
}

// One line of text whose centre is the body's centre.
void centred_message(present::Rect body, const char* text, ImU32 colour, const platform::GuiFonts* fonts) {
  FontScope font(fonts, kMessageSize);
  const ImVec2 size = ImGui::CalcTextSize(text);
  const ImVec2 at(body.x + (body.width - size.x) * 0.5f, body.y + (body.height - size.y) * 0.5f);
  ImGui::GetWindowDrawList()->AddText(at, colour, text);
}

// The empty pane's "Media…" button: 120 × 22 centred, its top 11 below the body's centre;
// shown only when it stays 4 points clear of the body's edges.
std::optional<StatusRequest> empty_pane_button(present::Rect body, const platform::GuiFonts* fonts) {
  const ImVec2 size(120, 22);
  const ImVec2 min(body.x + (body.width - size.x) * 0.5f, body.y + body.height * 0.5f + 11.0f);
  const bool fits = min.x - 4 >= body.x && min.y - 4 >= body.y && min.x + size.x + 4 <= body.x + body.width &&
                    min.y + size.y + 4 <= body.y + body.height;
  if (!fits) return std::nullopt;
  ImGui::SetCursorScreenPos(min);
  ImGui::PushID("empty-pane-media");
  bool pressed = false;
  {
    FontScope font(fonts, 12.0f);
    pressed = traced_button("Media…", size);
  }
  item_hover_text(true, "Open the document's media groups");
  ImGui::PopID();
  if (pressed) return status_request::OpenMediaGroups{};
  return std::nullopt;
}

}  // namespace

std::optional<StatusRequest> draw_media_pane_status(present::Rect body, const MediaPaneStatus& status,
                                                    const platform::GuiFonts* fonts) {
  if (std::holds_alternative<pane_status::Loading>(status)) {
    status_background(body);
    centred_message(body, "Loading…", kQuietText, fonts);
    return std::nullopt;
  }
  const auto& empty = std::get<pane_status::Empty>(status);
  status_background(body);
  centred_message(body, "Empty", kQuietText, fonts);
  if (!empty.has_document) return std::nullopt;
  return empty_pane_button(body, fonts);
}

}  // namespace tavio
