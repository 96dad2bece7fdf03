// The document window's modal add-comment panel, open while the window holds a comment draft.
#include <imgui_internal.h>

#include <algorithm>

#include "tavio/app/core/app.h"
#include "tavio/app/panes/comments/add_comment_form.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/floating_panel_frame.h"
#include "tavio/app/chrome/floating_panels.h"
#include "tavio/app/chrome/panel_seams.h"
#include "tavio/app/panes/comments/primary_boat.h"

namespace tavio {
namespace {

// The title at the left, "✖" at the right end; whether "✖" was clicked.
bool add_comment_header(const GuiText& text, float width) {
  // The top y is kept so the close button can sit on the title's row.
  const float top = ImGui::GetCursorPosY();
  {
    FontScope font(text, strong(14.0f));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Add Comment");
  }
  const float close_width = ImGui::CalcTextSize("✖").x + 2 * ImGui::GetStyle().FramePadding.x;
  ImGui::SameLine();
  // Right-aligns the button: with a width of 400 and a close width of 20, it lands 380 from the
  // content start.
  ImGui::SetCursorPos(ImVec2(ImGui::GetCursorStartPos().x + width - close_width, top));
  const bool clicked = ImGui::Button("✖");
  record_control("comment-close");
  return clicked;
}

}  // namespace

bool add_comment_open(const App& app, platform::WindowId window) {
  const auto found = app.windows.find(window);
  // The panel is open exactly while the window holds a draft; an unknown window counts as closed.
  return found != app.windows.end() && found->second.comment_draft.has_value();
}

void add_comment_panel(App& app, const GuiText& text, platform::WindowId id, std::vector<Action>& actions) {
  const auto found = app.windows.find(id);
  // Without the window, a draft or a loaded document, nothing is drawn.
  if (found == app.windows.end() || !found->second.comment_draft || !app.document) return;
  DocumentWindow& window = found->second;
  present::CommentDraft& draft = *window.comment_draft;
  const present::TimelineModel& timeline = app.document->model.timeline;
  const ImVec2 area = ImGui::GetMainViewport()->WorkSize;
  const float width = add_comment_panel_width(area.x);
  const float max_height = std::max(area.y - 24.0f, 1.0f);
  const std::optional<std::string> boat = primary_boat_key(app, id);
  // Escape closes this panel only when it is the topmost floating panel.
  const bool escape_allowed = topmost_floating_panel(app, id) == FloatingPanel::AddComment;

  // Scopes the popup and widget ids by window id.
  ImGui::PushID(static_cast<int>(id));
  bool close = false;
  if (begin_floating_modal("add-comment", width, max_height)) {
    close = add_comment_header(text, width);
    ImGui::Separator();
    present::CommentEditorOptions options = present::measure_wrapped_rows(GuiWrappedRows(), draft.text, width, false);
    std::optional<SubmittedComment> submitted = add_comment_editor(text, draft, timeline, options, boat.has_value());
    // A submission becomes an action only when a primary boat exists, and the comment is attached
    // to that boat.
    if (submitted && boat) {
      actions.push_back(action::AddComment{std::move(submitted->text), *boat, submitted->time});
      close = true;
    }
    if (escape_allowed && escape_pressed()) close = true;
    if (close) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  ImGui::PopID();
  // Dropping the draft is what keeps the panel shut on the next pass; a repaint is requested to
  // show that.
  if (close) {
    window.comment_draft.reset();
    window.needs_repaint = true;
  }
}

}  // namespace tavio
