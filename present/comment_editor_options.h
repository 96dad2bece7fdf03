#pragma once
// How the add-comment form is laid out, chosen by the pane that hosts it.

namespace present {

struct CommentEditorOptions {
  int lines = 1;               // visible lines of the comment field, 1 to 4
  float comment_width = 60.0f;  // width of the comment field in points
  bool hide_message = false;    // hides the message line under the form

  bool operator==(const CommentEditorOptions&) const = default;
};

}  // namespace present
