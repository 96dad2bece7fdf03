#pragma once
// How the comments pane divides its body between the list and the add-comment entry, and how
// each listed comment's row is measured and marked.

#include <vector>

#include "present/comments/comment_rows.h"
#include "present/layout/geometry.h"

namespace present {

struct CommentsPaneAreas {
  Rect list;   // the scrolling list, 4 points in from the body's edges and the entry
  Rect entry;  // the add-comment entry at the bottom
};

// The entry takes one line of body text per wrapped row beyond the first plus 30 points, as
// much of the body as it can; the list takes what is left above it (none in a body no taller
// than the entry).
CommentsPaneAreas comments_pane_areas(Rect body, float line_height, int entry_rows);

// Whether the rows come from more than one boat: the cards then name their boats.
bool rows_mix_boats(const std::vector<CommentRow>& rows);

// The width of a row's card text, for a row starting at `x` in a list whose right edge is
// `right`: the time column takes 62 points, a deletable comment's bin 22 more (4 otherwise).
float comment_card_width(float x, float right, bool deletable);

// A row is its card with 6 points to spare, at least 20 points tall.
float comment_row_height(float card_height);

enum class RowHighlight { None, Current, Hovered };

// The comment within a second of the playhead is the current one, also while hovered.
RowHighlight comment_row_highlight(double row_time, double playhead, bool hovered);

// The bin button of a row whose top is `y`, at the right end of the list.
Rect comment_bin_rect(float right, float y);

}  // namespace present
