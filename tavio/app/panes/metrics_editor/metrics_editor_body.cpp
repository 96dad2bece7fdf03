/*
 * Draws the body of a metrics editor and reports the user's choices in MetricsEditorRequests. It
 * edits only the caller's filter text and overlay controls directly. metrics_editor_body stacks a
 * heading with its close button and badge, then a scroll area holding the metric rows, the search
 * box and its results, and the overlay size controls for overlays, then the preset buttons. Each
 * row is a drag source and drop target carrying its index, and a drop gives a reorder request.
 * Remove and add both write requests.edit, so a later press in the same frame overwrites an
 * earlier one.
 */
#include "tavio/app/panes/metrics_editor/metrics_editor_body.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>

#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

constexpr ImU32 kRowFill = IM_COL32(44, 44, 44, 255);
constexpr ImU32 kDropLine = IM_COL32(120, 160, 255, 255);
constexpr ImU32 kGripDots = IM_COL32(130, 130, 130, 255);
constexpr ImU32 kBadgeFill = IM_COL32(38, 66, 48, 255);
constexpr ImU32 kBadgeText = IM_COL32(130, 210, 150, 255);
constexpr ImU32 kCloseFill = IM_COL32(60, 90, 150, 255);
constexpr const char* kRowPayload = "metric-row";
constexpr float kRowHeight = 22.0f;
constexpr float kSearchListHeight = 200.0f;

// A button without a frame: the text alone, lit while hovered.
bool frameless_button(const char* label, ImVec2 size = ImVec2(0, 0)) {
  // Only the idle colour is made transparent; the hovered and active colours are kept, which
  // lights the text's background under the mouse.
  ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
  const bool clicked = ImGui::Button(label, size);
  ImGui::PopStyleColor();
  return clicked;
}

void strong_label(const GuiText& text, const char* label) {
  FontScope font(text, strong(14.0f));
  ImGui::TextUnformatted(label);
}

// A child area that grows with its content up to `max_height` and scrolls beyond; the height
// its content took is kept for the next frame.
template <class Body>
void scroll_area(const char* id, float max_height, Body&& body) {
  const ImGuiID key = ImGui::GetID(id);
  // Before any content has been measured, the stored height defaults to max_height.
  const float content = ImGui::GetStateStorage()->GetFloat(key, max_height);
  // Clamped to at least one point because a child height of 0 would make ImGui fill the remaining
  // space.
  const float height = std::max(present::scroll_area_height(content, max_height), 1.0f);
  float used = content;
  if (ImGui::BeginChild(key, ImVec2(0, height), false)) {
    body();
    // The cursor's Y inside the child after the body, less the trailing item spacing, is the
    // content's height. When the child is not visible, the previous height is kept.
    used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
  }
  ImGui::EndChild();
  // The parent's storage: the child's own is another.
  ImGui::GetStateStorage()->SetFloat(key, used);
}

void currently_displayed_badge(const GuiText& text, float right, float top, float line) {
  FontScope font(text, proportional(11.0f));
  const char* label = "Currently displayed";
  const ImVec2 size = ImGui::CalcTextSize(label);
  const ImVec2 max(right, top + (line + size.y + 4.0f) * 0.5f);
  // The badge is 14 points wider than its text, which is inset 7 on each side.
  const ImVec2 min(right - size.x - 14.0f, max.y - size.y - 4.0f);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, kBadgeFill, 7.0f);
  list->AddText(ImVec2(min.x + 7.0f, min.y + 2.0f), kBadgeText, label);
}

void heading(const GuiText& text, const MetricsEditorInputs& inputs, present::MetricsEditorRequests& requests) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  float line = 18.0f;
  {
    FontScope font(text, strong(18.0f));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(inputs.title.data(), inputs.title.data() + inputs.title.size());
    // The frame height of the 18-point title font is the line the badge is centred on.
    line = ImGui::GetFrameHeight();
  }
  FontScope font(text, proportional(18.0f));
  // The close button is right-aligned at inputs.size.width from the heading's left, its width the
  // "×" glyph plus frame padding on both sides.
  const float close_width = ImGui::CalcTextSize("×").x + 2 * ImGui::GetStyle().FramePadding.x;
  const float right = start.x + inputs.size.width;
  ImGui::SameLine();
  ImGui::SetCursorScreenPos(ImVec2(right - close_width, start.y));
  if (frameless_button("×##close-editor")) requests.close = true;
  note_item("editor-close-x");
  item_hover_text(true, "Close");
  // The cursor after the close button is restored once the badge, drawn straight into the draw
  // list, is done.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  if (inputs.displayed) currently_displayed_badge(text, right - close_width - 6.0f, start.y, line);
  ImGui::SetCursorScreenPos(after);
}

void grip(ImDrawList* list, float left, float centre) {
  for (int c = 0; c < 2; ++c) {
    for (int r = 0; r < 3; ++r) {
      // Two columns by three rows of dots, 4 points apart and starting 6 points from the row's
      // left, centred vertically on the row.
      list->AddCircleFilled(ImVec2(left + 6.0f + 4.0f * c, centre - 4.0f + 4.0f * r), 1.0f, kGripDots);
    }
  }
}

// One row: dragged by its whole rectangle, a drop target for the others, a remove button.
void metric_row(const GuiText& text, const MetricsEditorInputs& inputs, std::size_t i,
                present::MetricsEditorRequests& requests) {
  const std::string& name = inputs.row_names[i];
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 max(min.x + width, min.y + kRowHeight);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, kRowFill, 4.0f);
  grip(list, min.x, (min.y + max.y) * 0.5f);

  // Ids are scoped by pane, by inputs.which and by row index, which keeps apart the drag ids of
  // rows in different panes and editors.
  ImGui::PushOverrideID(pane_scoped_id("metric-row-drag", inputs.pane));
  ImGui::PushID(inputs.which);
  ImGui::PushID(static_cast<int>(i));
  // Overlap is allowed so that the remove button, submitted later over this rectangle, can still
  // take clicks.
  ImGui::InvisibleButton("row", ImVec2(width, kRowHeight), ImGuiButtonFlags_AllowItemOverlap);
  ImGui::SetItemAllowOverlap();
  note_item("metric-row:" + name);
  if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
    const int index = static_cast<int>(i);
    // The payload is the row's index as an int.
    ImGui::SetDragDropPayload(kRowPayload, &index, sizeof index);
    ImGui::EndDragDropSource();
  }
  if (ImGui::BeginDragDropTarget()) {
    // AcceptBeforeDelivery gives the payload while hovering, so the drop line shows before
    // release; NoDrawDefaultRect hides ImGui's own target rectangle.
    const ImGuiDragDropFlags flags = ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect;
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(kRowPayload, flags)) {
      int from = 0;
      std::memcpy(&from, payload->Data, sizeof from);
      // A negative index is read as row 0.
      const std::size_t k = static_cast<std::size_t>(std::max(from, 0));
      if (k != i) {
        // A row dragged up marks the target's top edge, one dragged down marks its bottom edge.
        // For example, dropping row 3 on row 1 draws the line above row 1 and, on release,
        // requests {3, 1}.
        const float y = i < k ? min.y : max.y;
        list->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), kDropLine, 2.0f);
        if (payload->IsDelivery()) requests.reorder = {k, i};
      }
    }
    ImGui::EndDragDropTarget();
  }
  ImGui::PopID();
  ImGui::PopID();
  ImGui::PopID();
  // The cursor after the row's button is kept, so the label and remove button, placed absolutely,
  // don't shift the next row.
  const ImVec2 next = ImGui::GetCursorScreenPos();

  {
    FontScope font(text, proportional(14.0f));
    ImGui::GetWindowDrawList()->AddText(ImVec2(min.x + 18.0f, min.y + (kRowHeight - ImGui::GetTextLineHeight()) * 0.5f),
                                        ImGui::GetColorU32(ImGuiCol_Text), name.c_str());
  }
  {
    FontScope font(text, proportional(15.0f));
    const float remove_width = ImGui::CalcTextSize("×").x + 2 * ImGui::GetStyle().FramePadding.x;
    // The remove button sits 18 points in from the row's right end, vertically centred in the
    // 22-point row.
    ImGui::SetCursorScreenPos(ImVec2(max.x - 18.0f - remove_width, min.y + (kRowHeight - ImGui::GetFrameHeight()) * 0.5f));
    ImGui::PushID(static_cast<int>(i));
    if (frameless_button("×##remove")) requests.edit = present::MetricRemove{i};
    ImGui::PopID();
    note_item("metric-remove:" + name);
    item_hover_text(true, "Remove");
  }
  ImGui::SetCursorScreenPos(next);
  // Leaves a 3-point gap between rows.
  ImGui::Dummy(ImVec2(0, 3.0f));
}

void search_results(const MetricsEditorInputs& inputs, const std::string& filter,
                    present::MetricsEditorRequests& requests) {
  const std::vector<present::MetricSearchRow> rows =
      present::metric_search_rows(inputs.catalogue, filter, inputs.added);
  if (rows.empty()) {
    ImGui::TextDisabled("No matching metrics.");
    return;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.5f));
  for (const present::MetricSearchRow& row : rows) {
    // Added metrics stay listed but disabled, so they cannot be added twice.
    ImGui::BeginDisabled(row.added);
    ImGui::PushID(row.name.c_str());
    // A width of -FLT_MIN stretches the button to the available width; the left alignment pushed
    // above keeps its label at the left.
    const bool clicked = frameless_button(row.label.c_str(), ImVec2(-FLT_MIN, 0));
    ImGui::PopID();
    ImGui::EndDisabled();
    note_item("metric-add:" + row.label);
    if (clicked && !row.added) requests.edit = present::MetricAdd{present::Metric::for_channel(row.name)};
  }
  ImGui::PopStyleVar();
}

void overlay_size(const GuiText& text, present::OverlayControls& controls) {
  ImGui::Dummy(ImVec2(0, 12.0f));
  strong_label(text, "Overlay size");
  ImGui::Dummy(ImVec2(0, 4.0f));
  traced_checkbox("Match the pane size", &controls.match_pane_size);
  item_hover_text(true,
                  "Grow the overlay with the pane, against the 1080-tall reference it is tuned for \xe2\x80\x94 the "
                  "same rule video export uses.");
  // The slider and its note appear only for a fixed size.
  if (controls.match_pane_size) return;
  ImGui::SetNextItemWidth(-FLT_MIN);
  float factor = controls.fixed_scale;
  if (ImGui::SliderFloat("##overlay-scale", &factor, 0.25f, 2.0f, "%.2f\xc3\x97")) {
    // The snapped factor is stored only on a frame when the slider changed.
    controls.fixed_scale = present::snap_overlay_factor(factor);
  }
  note_item("overlay-scale");
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextDisabled("%s",
                      "A fixed size survives a resize or a different export resolution \xe2\x80\x94 the honest answer "
                      "for a projector.");
  ImGui::PopTextWrapPos();
}

void metric_list_editor(const GuiText& text, const MetricsEditorInputs& inputs, std::string& filter,
                        present::OverlayControls& controls, present::MetricsEditorRequests& requests) {
  strong_label(text, "Metrics");
  ImGui::Dummy(ImVec2(0, 4.0f));
  if (inputs.row_names.empty()) ImGui::TextDisabled("No metrics \xe2\x80\x94 add one below.");
  for (std::size_t i = 0; i < inputs.row_names.size(); ++i) metric_row(text, inputs, i, requests);

  ImGui::Dummy(ImVec2(0, 12.0f));
  strong_label(text, "Add metric");
  ImGui::Dummy(ImVec2(0, 4.0f));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Search:");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint("##metric-filter", "metric name\xe2\x80\xa6", &filter);
  note_item("metric-filter");
  ImGui::Dummy(ImVec2(0, 4.0f));
  // The search results scroll in their own area of at most 200 points, nested inside the metric
  // list's area.
  scroll_area("metric-search", kSearchListHeight, [&] { search_results(inputs, filter, requests); });
  if (inputs.overlay) overlay_size(text, controls);
}

void preset_actions(const GuiText& text, const MetricsEditorInputs& inputs, present::MetricsEditorRequests& requests) {
  const float left = ImGui::GetCursorScreenPos().x;
  if (traced_button("Reset to preset")) requests.reset_to_preset = true;
  ImGui::SameLine();
  if (traced_button("Set as default")) requests.set_as_default = true;
  // The hover text names Chart panes or overlay panes, depending on inputs.chart.
  item_hover_text(true, std::string("Seed new ") + (inputs.chart ? "Chart" : "overlay") + " panes with these metrics");
  ImGui::SameLine();
  FontScope font(text, strong(14.0f));
  const float close_width = ImGui::CalcTextSize("Close").x + 2 * ImGui::GetStyle().FramePadding.x;
  // Close is right-aligned at inputs.size.width from the left edge of the button row.
  ImGui::SetCursorScreenPos(ImVec2(left + inputs.size.width - close_width, ImGui::GetCursorScreenPos().y));
  ImGui::PushStyleColor(ImGuiCol_Button, kCloseFill);
  if (traced_button("Close")) requests.close = true;
  ImGui::PopStyleColor();
}

}  // namespace

void metrics_editor_body(const GuiText& text, const MetricsEditorInputs& inputs, std::string& filter,
                         present::OverlayControls& controls, present::MetricsEditorRequests& requests) {
  // This item width holds for the whole body and is popped after the preset buttons.
  ImGui::PushItemWidth(inputs.size.width);
  heading(text, inputs, requests);
  ImGui::Separator();
  ImGui::Dummy(ImVec2(0, 12.0f));
  // The metric list, search and overlay controls scroll together, capped at
  // inputs.size.list_height.
  scroll_area("metric-list", inputs.size.list_height,
              [&] { metric_list_editor(text, inputs, filter, controls, requests); });
  ImGui::Dummy(ImVec2(0, 12.0f));
  ImGui::Separator();
  ImGui::Dummy(ImVec2(0, 8.0f));
  preset_actions(text, inputs, requests);
  ImGui::PopItemWidth();
}

}  // namespace tavio
