/*
 * Builds the add-comment row: an "At" label, a time field, a multi-line comment field and an "Add"
 * button. add_comment_dialog runs check_comment on the draft each frame and uses the result to
 * enable Add, fill the tooltips and gate submission. add_comment_editor wraps the dialog, adds the
 * red message line when options allow it, and on submit moves the text out and clears the draft's
 * text. GuiWrappedRows measures wrapped rows in the GUI font so the caller can size the comment
 * field.
 */
#include "tavio/app/panes/comments/add_comment_form.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "tavio/app/widgets/control_places.h"

namespace tavio {
namespace {

constexpr ImU32 kAtGrey = IM_COL32(150, 150, 150, 255);
constexpr ImU32 kMessageRed = IM_COL32(230, 120, 110, 255);
constexpr float kTimeFieldWidth = 84.0f;
constexpr const char* kCommentHint = "Add comment…";

// Repeat is off, so holding Enter reports only its first press. Main and keypad Enter both count.
bool enter_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// Whether the field just drawn has the keyboard, or gave it up in this frame.
bool field_focused() { return ImGui::IsItemActive() || ImGui::IsItemDeactivated(); }

// The multi-line field has no hint of its own: it is drawn over the empty field.
void comment_text_hint(const std::string& value, ImVec2 field_min) {
  // The hint is hidden once there is text or while the field is being edited.
  if (!value.empty() || ImGui::IsItemActive()) return;
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  ImGui::GetWindowDrawList()->AddText(ImVec2(field_min.x + padding.x, field_min.y + padding.y),
                                      ImGui::GetColorU32(ImGuiCol_TextDisabled), kCommentHint);
}

}  // namespace

// Divides the wrapped text height by the line height, rounds, and adds the cursor's empty row
// after a final newline, with a minimum of 1. "a\n" measures one line and counts as 2 rows. A
// non-positive line height gives 1.
int GuiWrappedRows::wrapped_rows(std::string_view text, float wrap_width) const {
  const float line = ImGui::GetTextLineHeight();
  if (line <= 0) return 1;
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap_width);
  // The toolkit's size leaves out the empty row after a final line break, where the text
  // field's cursor then stands.
  const int trailing = !text.empty() && text.back() == '\n' ? 1 : 0;
  return std::max(1, static_cast<int>(std::lround(size.y / line)) + trailing);
}

// Takes the area minus 24 points, at least 1 and at most 420: 300 gives 276, 1000 gives 420 and 10
// gives 1.
float add_comment_panel_width(float area_width) { return std::min(std::max(area_width - 24.0f, 1.0f), 420.0f); }

present::CommentCheck add_comment_dialog(const GuiText& text, present::CommentDraft& draft,
                                         const present::CommentEditorOptions& options,
                                         const present::TimelineModel& timeline, bool has_boat, bool& submit) {
  const present::CommentCheck check = present::check_comment(draft, timeline, has_boat);
  const bool ready = check.kind == present::CommentCheck::Kind::Ready;
  const ImGuiIO& io = ImGui::GetIO();
  // Only plain Ctrl counts; Alt or Shift held with it cancels the shortcut.
  const bool ctrl_enter = enter_pressed() && io.KeyCtrl && !io.KeyAlt && !io.KeyShift;
  const float line = ImGui::GetTextLineHeight();
  // The field grows by one line per row beyond the first, up to 4 rows, plus 22 points. With 3
  // rows at a 13-point line it is 48 high.
  const int lines = std::clamp(options.lines, 1, 4);
  const float field_height = line * static_cast<float>(lines - 1) + 22.0f;
  // The row is never shorter than a frame, so the button and time field fit.
  const float row_height = std::max(field_height, ImGui::GetFrameHeight());
  const float top = ImGui::GetCursorPosY();

  ImGui::BeginGroup();
  {
    FontScope font(text, proportional(11.0f));
    // Lowers the label so its text is vertically centred on the fields' frame height.
    ImGui::SetCursorPosY(top + (ImGui::GetFrameHeight() - ImGui::GetTextLineHeight()) / 2);
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(kAtGrey), "At");
  }
  ImGui::SameLine();
  ImGui::SetCursorPosY(top);
  ImGui::SetNextItemWidth(kTimeFieldWidth);
  // With EnterReturnsTrue this is true only on Enter. Because field_focused also counts the frame
  // in which the field gives up focus, time_focused still holds in that frame.
  const bool time_entered = ImGui::InputTextWithHint("##comment-time", "HH:MM:SS", &draft.time_text,
                                                     ImGuiInputTextFlags_EnterReturnsTrue);
  // Marks the draft as edited, which comment_message receives to decide whether to show a message.
  if (ImGui::IsItemEdited()) draft.edited = true;
  record_control("comment-time");
  const bool time_focused = field_focused();
  ImGui::SameLine();
  ImGui::SetCursorPosY(top);
  const ImVec2 field_min = ImGui::GetCursorScreenPos();
  // A form that just opened in its own panel takes typing in its comment field; a comments
  // pane's entry, there from the start, waits to be clicked.
  if (ImGui::IsWindowAppearing() && (ImGui::GetCurrentWindow()->Flags & ImGuiWindowFlags_Modal) != 0) {
    ImGui::SetKeyboardFocusHere();
  }
  ImGui::InputTextMultiline("##comment-text", &draft.text, ImVec2(options.comment_width, field_height));
  if (ImGui::IsItemEdited()) draft.edited = true;
  record_control("comment-text");
  const bool text_focused = field_focused();
  comment_text_hint(draft.text, field_min);
  ImGui::SameLine();
  ImGui::SetCursorPosY(top);
  // Add stays disabled until the check is Ready, and the disabled-hover tooltip below explains
  // why.
  ImGui::BeginDisabled(!ready);
  const bool add_clicked = ImGui::Button("Add");
  ImGui::EndDisabled();
  record_control("comment-add");
  if (ready && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s", "Ctrl+↩ adds the comment; Return starts a new line");
  } else if (!ready && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    // A missing boat uses the shared message constant; every other failure shows the check's own
    // message.
    ImGui::SetTooltip("%s", check.kind == present::CommentCheck::Kind::NoBoat ? present::kNoBoatMessage.data()
                                                                              : check.message.c_str());
  }
  ImGui::EndGroup();
  // Moves the cursor below the tallest part of the row, so a tall comment field is not overlapped
  // by what follows.
  ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), top + row_height + ImGui::GetStyle().ItemSpacing.y));

  const bool time_enter = time_entered && time_focused && !io.KeyAlt && !io.KeyShift;
  // Return alone in the comment field only adds a new line. Nothing submits unless the check is
  // Ready.
  if (ready && (add_clicked || time_enter || (ctrl_enter && (time_focused || text_focused)))) submit = true;
  return check;
}

std::optional<SubmittedComment> add_comment_editor(const GuiText& text, present::CommentDraft& draft,
                                                   const present::TimelineModel& timeline,
                                                   const present::CommentEditorOptions& options, bool has_boat) {
  bool submit = false;
  const present::CommentCheck check = add_comment_dialog(text, draft, options, timeline, has_boat, submit);
  if (!options.hide_message) {
    if (const std::optional<std::string> message = present::comment_message(check, draft.edited)) {
      FontScope font(text, proportional(11.0f));
      ImGui::PushStyleColor(ImGuiCol_Text, kMessageRed);
      ImGui::TextWrapped("%s", message->c_str());
      ImGui::PopStyleColor();
    }
  }
  if (!submit) return std::nullopt;
  // Clearing after the move leaves the draft text empty; a moved-from string's contents are
  // unspecified.
  SubmittedComment comment{check.time, std::move(draft.text)};
  draft.text.clear();
  return comment;
}

}  // namespace tavio
