/*
 * Draws the timeline's zoom combo and its right-click comment menu, and provides label_fits to
 * shrink a label to a width. The zoom combo shows the preset matching the current view, with its
 * label shrunk from size 10 toward 8 to fit the header column. A chosen preset is applied through
 * present::apply_zoom_choice. Whether the comment menu opens is decided by
 * present::take_secondary_button from this frame's right-button press and release. While open, the
 * menu reads state.comment_menu and state.comment_target to offer adding a comment at the clicked
 * time and deleting the targeted one. Both menus record their controls by name through
 * record_control.
 */
#include "tavio/app/chrome/timeline_menus_ui.h"

#include <imgui_internal.h>

#include <algorithm>

#include "present/label_fit.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/menu_check_item.h"

namespace tavio {
namespace {

constexpr float kZoomMenuHeight = 18;
constexpr float kCommentMenuMinWidth = 200;
constexpr const char* kCommentMenuId = "timeline-comment-menu";

// The chrome's measure as the shrinking labels take it: one proportional face at any size.
class ProportionalMeasure final : public present::TextMeasurer {
 public:
  // Adapts the app's text measurer to the present layer's interface, always in the proportional
  // face; it holds a reference, so the measurer must outlive it.
  explicit ProportionalMeasure(const tavio::TextMeasurer& text) : text_(text) {}
  float text_width(std::string_view label, float size) const override { return text_.width(label, proportional(size)); }

 private:
  const tavio::TextMeasurer& text_;
};

std::vector<present::SecondaryButtonEvent> secondary_events(const TimelinePainter& p, std::optional<ImRect> clear_button) {
  const ImGuiIO& io = ImGui::GetIO();
  std::vector<present::SecondaryButtonEvent> events;
  // A press reports where the button went down this frame, taken from MouseClickedPos rather than
  // the current pointer position.
  if (io.MouseClicked[ImGuiMouseButton_Right]) {
    const ImVec2 at = io.MouseClickedPos[ImGuiMouseButton_Right];
    // The press has just made the track's own widget active: that must not hide the window.
    const bool on_track = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                          ImGui::IsMouseHoveringRect(ImVec2(p.g.track_left, p.g.top), ImVec2(p.g.right, p.g.bottom)) &&
                          !(clear_button && clear_button->Contains(at));
    // on_track is true only inside the track area's rectangle and outside the clear button, so
    // presses on the header column or on the clear button are reported as off-track.
    events.push_back({true, at.x, at.y, on_track});
  }
  // A release carries the current pointer position and is never marked on_track.
  if (io.MouseReleased[ImGuiMouseButton_Right]) events.push_back({false, io.MousePos.x, io.MousePos.y, false});
  return events;
}

}  // namespace

LabelFit label_fits(const TextMeasurer& text, std::string_view label, float width, float size, float minimum) {
  const ProportionalMeasure measure(text);
  LabelFit fit;
  // too_wide re-measures at the returned size, so it is true only when the label still overflows
  // at the size actually chosen.
  fit.size = present::fit_text_galley(measure, label, size, width, minimum);
  fit.too_wide = measure.text_width(label, fit.size) > width;
  return fit;
}

bool timeline_zoom_menu(const TimelinePainter& p, present::TimelineState& state, const present::TimelineModel& model) {
  const present::TimelineGeometry& g = p.g;
  const present::ZoomPreset preset = model.zoom_preset_of(state.view.start, state.view.end);
  const std::string label = model.zoom_preset_label(preset);
  // The combo is the header column's width less 8, but at least 24.
  const float width = std::max(g.header_width - 8, 24.0f);
  const ImGuiStyle& style = ImGui::GetStyle();
  // The vertical padding centres the font in an 18-high frame; for example, a 13 px font gets (18
  // - 13) / 2 = 2.5 on each side, and a font taller than 18 gets none.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(style.FramePadding.x, std::max((kZoomMenuHeight - ImGui::GetFontSize()) / 2, 0.0f)));
  const float arrow = ImGui::GetFrameHeight();
  // The text gets what remains after both side paddings, the arrow button (one frame height wide)
  // and the inner spacing, but at least 1.
  const float text_width = std::max(width - 2 * style.FramePadding.x - arrow - style.ItemInnerSpacing.x, 1.0f);
  const LabelFit fit = label_fits(p.fonts, label, text_width, 10, 8);

  std::optional<present::ZoomPreset> choice;
  ImGui::SetCursorScreenPos(ImVec2(g.left + 4, g.top + 1));
  ImGui::SetNextItemWidth(width);
  // With CustomPreview and a null preview value the closed combo's face is left empty; the label
  // is drawn below in BeginComboPreview at the fitted size.
  const bool open = ImGui::BeginCombo("##timeline-race-zoom", nullptr, ImGuiComboFlags_CustomPreview);
  // The combo itself is recorded only while closed; while open, each of its rows is recorded
  // instead.
  if (!open) record_control("timeline-zoom");
  // The full label appears as a tooltip only when it is still cut off at the size chosen.
  if (fit.too_wide && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", label.c_str());
  // Popping here applies the padding to the combo frame but not to the rows drawn inside its
  // popup.
  ImGui::PopStyleVar();
  if (open) {
    for (const present::ZoomMenuRow& row : present::zoom_menu_rows(model, preset)) {
      MenuCheckRow item;
      item.label = row.label.c_str();
      item.ticked = row.ticked;
      // Only the clicked row is kept; it is applied after the combo and its preview are finished.
      if (menu_check_item(item).clicked) choice = row.preset;
      record_control("timeline-zoom:" + row.label);
    }
    ImGui::EndCombo();
  }
  // The fitted label is centred vertically on the combo frame, since its size may differ from the
  // frame's font.
  if (ImGui::BeginComboPreview()) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = p.text_size(proportional(fit.size), label);
    const float frame_middle = ImGui::GetItemRectMin().y + ImGui::GetItemRectSize().y / 2;
    p.draw->AddText(p.fonts.font(proportional(fit.size)), fit.size, ImVec2(at.x, frame_middle - size.y / 2),
                    ImGui::GetColorU32(ImGuiCol_Text), label.c_str());
    ImGui::EndComboPreview();
  }
  // Returns false when no row was clicked or when apply_zoom_choice returns false.
  return choice && present::apply_zoom_choice(state, model, *choice);
}

void timeline_comment_menu(const TimelinePainter& p, present::TimelineState& state, const present::TimelineModel& model,
                           std::optional<ImRect> clear_button, std::vector<Action>& actions) {
  // The popup opens only on a frame where take_secondary_button returns true; that call is also
  // given the mutable state whose comment_menu is read below.
  if (present::take_secondary_button(state, p.g, model, secondary_events(p, clear_button))) {
    ImGui::OpenPopup(kCommentMenuId);
  }
  // Without a recorded click the menu is placed at the track area's centre; ImGuiCond_Appearing
  // sets the position only when the popup appears, so it stays put while open.
  const ImVec2 at = state.comment_menu ? ImVec2(state.comment_menu->x, state.comment_menu->y)
                                       : ImVec2((p.g.track_left + p.g.right) / 2, (p.g.top + p.g.bottom) / 2);
  ImGui::SetNextWindowPos(at, ImGuiCond_Appearing);
  ImGui::SetNextWindowSizeConstraints(ImVec2(kCommentMenuMinWidth, 0), ImVec2(FLT_MAX, FLT_MAX));
  // While the popup is closed there is nothing more to draw.
  if (!ImGui::BeginPopup(kCommentMenuId)) return;
  if (state.comment_menu) {
    const double time = state.comment_menu->time;
    const bool add = ImGui::Selectable(present::add_comment_label(model, time).c_str());
    record_control("timeline-menu:add-comment");
    if (add) actions.push_back(action::BeginComment{time});
    const std::optional<present::TimelineEvent> target =
        state.comment_target ? present::find_timeline_event(model.comments, *state.comment_target) : std::nullopt;
    if (target && target->source) {
      ImGui::Separator();
      const bool remove = ImGui::Selectable(present::delete_comment_label(target->text).c_str());
      record_control("timeline-menu:delete-comment");
      if (remove) {
        // The delete action carries the boat and annotation keys, both indexes, the text and the
        // time of the targeted comment.
        actions.push_back(action::DeleteComment{target->source->boat_key, target->text, target->source->annotation_key,
                                                target->boat_index, target->annotation_index, target->time});
      }
    }
  }
  ImGui::EndPopup();
}

}  // namespace tavio
