#pragma once
// The add-comment form: a time field and a comment field, checked every frame, submitted by
// "Add", by Enter as the time field loses focus, or by Ctrl+Return in either field. It lives in
// the document window's modal panel and in the comments pane's entry.

#include <optional>
#include <string>
#include <vector>

#include "present/chart/value_labels.h"
#include "present/comment_editor_options.h"
#include "present/comments/comment_draft.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

struct SubmittedComment {
  double time = 0;
  std::string text;
};

// The form's row and checks; sets `submit` when the user submits a ready form.
present::CommentCheck add_comment_dialog(const GuiText& text, present::CommentDraft& draft,
                                         const present::CommentEditorOptions& options,
                                         const present::TimelineModel& timeline, bool has_boat, bool& submit);

// The form with its message line; the submitted comment, whose text is moved out of the draft.
std::optional<SubmittedComment> add_comment_editor(const GuiText& text, present::CommentDraft& draft,
                                                   const present::TimelineModel& timeline,
                                                   const present::CommentEditorOptions& options, bool has_boat);

// Rows of a text wrapped in the GUI's current font.
class GuiWrappedRows final : public present::WrappedRowCounter {
 public:
  int wrapped_rows(std::string_view text, float wrap_width) const override;
};

// The panel's content width for a window whose GUI area is `area_width` points wide.
float add_comment_panel_width(float area_width);

}  // namespace tavio
