/*
 * Pure geometry for the comments pane. It splits the body into a list above an entry whose height
 * grows with the entry's wrapped rows. It also measures each row's card, row height and bin
 * button, and picks the row highlight.
 */
#include "present/comments/comments_pane_layout.h"

#include <algorithm>
#include <cmath>

namespace present {
namespace {

// The rectangle between two corners, empty (not inverted) when they cross.
Rect between(float x0, float y0, float x1, float y1) {
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

}  // namespace

CommentsPaneAreas comments_pane_areas(Rect body, float line_height, int entry_rows) {
  const float x0 = body.x;
  const float y0 = body.y;
  const float x1 = body.x + body.width;
  const float y1 = body.y + body.height;
  // Example: with 3 rows and a line height of 18, the entry is 2*18+30 = 66 points tall. Row
  // counts outside 1 to 4 are clamped first.
  const float entry_height = line_height * static_cast<float>(std::clamp(entry_rows, 1, 4) - 1) + 30.0f;
  // Clamping to the body's top keeps the entry inside the body. In a body 50 points tall, the
  // split lands on y0 and the list becomes empty.
  const float split = std::max(y0, y1 - entry_height);
  return {between(x0 + 4, y0 + 4, x1 - 4, split - 4), between(x0 + 4, split + 2, x1 - 4, y1 - 2)};
}

bool rows_mix_boats(const std::vector<CommentRow>& rows) {
  // For empty rows any_of never calls the lambda, so front() is not read.
  return std::any_of(rows.begin(), rows.end(),
                     [&](const CommentRow& row) { return row.boat_index != rows.front().boat_index; });
}

float comment_card_width(float x, float right, bool deletable) {
  // Example: x = 0, right = 300, deletable gives 300-62-22 = 216. The result is floored at 1
  // point.
  return std::max(right - x - 62.0f - (deletable ? 22.0f : 4.0f), 1.0f);
}

float comment_row_height(float card_height) { return std::max(card_height + 6.0f, 20.0f); }

RowHighlight comment_row_highlight(double row_time, double playhead, bool hovered) {
  // Current is tested before hover, so it wins. A NaN time never counts as current.
  if (std::abs(row_time - playhead) < 1.0) return RowHighlight::Current;
  return hovered ? RowHighlight::Hovered : RowHighlight::None;
}

Rect comment_bin_rect(float right, float y) { return {right - 18.0f, y + 2.0f, 16.0f, 16.0f}; }

}  // namespace present
