#pragma once
// Where a chart strip writes its value labels along the value axis, and how many rows the
// comments pane's comment field needs.

#include <string_view>
#include <vector>

#include "present/comment_editor_options.h"

namespace present {

// One position per target, in the order of `targets`: neighbouring labels at least `gap`
// apart inside [lo, hi], in the targets' value order, as near to them as the room allows.
// When they cannot all fit with a gap at both ends, they divide the range evenly. A bound or
// gap that is not finite puts every label at `lo` (0 when `lo` is not finite); a target that
// is not finite counts as the infinity it sorts next to (NaN as +inf, a negative NaN as
// -inf), so every result is finite for
// finite bounds.
std::vector<float> layout_value_labels(float lo, float hi, const std::vector<float>& targets, float gap);

// Counts the rows a text takes when laid out in the GUI's body text style wrapped at a width;
// the GUI toolkit provides the real one.
class WrappedRowCounter {
 public:
  virtual ~WrappedRowCounter() = default;
  virtual int wrapped_rows(std::string_view text, float wrap_width) const = 0;
};

// The comment field's rows (1 to 4) for the text typed so far, at the field's width
// max(available width - 172, 60); `hide_message` is passed through.
CommentEditorOptions measure_wrapped_rows(const WrappedRowCounter& counter, std::string_view text,
                                          float available_width, bool hide_message);

}  // namespace present
