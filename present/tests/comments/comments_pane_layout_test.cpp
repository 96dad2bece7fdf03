/*
 * Checks the pane's pure geometry: how the body splits between the comment list and the entry box,
 * whether the rows come from more than one boat, card and row sizes with the delete bin, and when
 * a row is highlighted.
 */
#include "present/comments/comments_pane_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace present {
namespace {

TEST(CommentsPaneAreas, EntryGrowsByALinePerRowAndTheListShrinks) {
  const Rect body{10, 20, 300, 400};  // y from 20 to 420
  struct Case {
    int rows;
    float entry_top;  // split + 2
  };
  // line 15: one row takes 30 points, each further row 15 more, at most four rows.
  for (const Case c : {Case{1, 392}, Case{2, 377}, Case{4, 347}, Case{7, 347}, Case{0, 392}}) {
    SCOPED_TRACE(c.rows);
    // One row: the split is at 420 - 30 = 390, and the entry runs from 392 to 418. Seven rows are
    // capped at four, so 420 - 75 = 345 and the top is 347. Zero rows lay out like one. Both areas
    // are inset 4 at the sides, giving x 14 and width 292.
    const CommentsPaneAreas areas = comments_pane_areas(body, 15.0f, c.rows);
    EXPECT_EQ(areas.entry, (Rect{14, c.entry_top, 292, 420 - 2 - c.entry_top}));
    EXPECT_EQ(areas.list, (Rect{14, 24, 292, c.entry_top - 2 - 4 - 24}));
  }
}

TEST(CommentsPaneAreas, ABodyNoTallerThanTheEntryLeavesNoList) {
  // A 25-tall body is all entry, from 102 to 123, with no room left for a list.
  const CommentsPaneAreas areas = comments_pane_areas(Rect{0, 100, 200, 25}, 15.0f, 1);
  EXPECT_EQ(areas.list.height, 0.0f);
  EXPECT_EQ(areas.entry, (Rect{4, 102, 192, 21}));
  // Narrower than the margins: empty, never inverted.
  const CommentsPaneAreas thin = comments_pane_areas(Rect{0, 0, 6, 3}, 15.0f, 1);
  EXPECT_EQ(thin.list.width, 0.0f);
  EXPECT_EQ(thin.entry.height, 0.0f);
}

TEST(RowsMixBoats, OnlyWhenABoatDiffersFromTheFirstRowsBoat) {
  const auto row = [](std::size_t boat) {
    CommentRow r;
    r.boat_index = boat;
    return r;
  };
  // Every row's boat_index is compared with the first row's, so an empty or single-boat list never
  // counts as mixed.
  EXPECT_FALSE(rows_mix_boats({}));
  EXPECT_FALSE(rows_mix_boats({row(2), row(2), row(2)}));
  EXPECT_TRUE(rows_mix_boats({row(2), row(2), row(0)}));
}

TEST(CommentRowMeasures, CardWidthRowHeightAndBin) {
  // A comment's card leaves room for the time and the bin; any other annotation's is 18 wider.
  EXPECT_EQ(comment_card_width(10, 400, true), 400 - 10 - 62 - 22);
  EXPECT_EQ(comment_card_width(10, 400, false), 400 - 10 - 62 - 4);
  EXPECT_EQ(comment_card_width(10, 50, true), 1.0f);
  // A 40-tall text gives a 46-tall row, and a 3-tall text still gets 20.
  EXPECT_EQ(comment_row_height(40), 46.0f);
  EXPECT_EQ(comment_row_height(3), 20.0f);
  // The bin is a 16-point square, 2 in from the row's right edge and 2 below its top: 400 - 18 =
  // 382 and 30 + 2 = 32.
  EXPECT_EQ(comment_bin_rect(400, 30), (Rect{382, 32, 16, 16}));
}

TEST(CommentRowHighlight, CurrentWithinASecondEvenWhileHovered) {
  struct Case {
    double row;
    double playhead;
    bool hovered;
    RowHighlight expected;
  };
  // A row is current when the playhead is less than a second away from it: 99.2 and 100.999 are
  // current, but exactly 101.0 is not. Current beats hovered, and a NaN playhead is never current.
  const Case cases[] = {
      {100.0, 100.0, false, RowHighlight::Current},  {100.0, 100.999, true, RowHighlight::Current},
      {100.0, 99.2, false, RowHighlight::Current},   {100.0, 101.0, false, RowHighlight::None},
      {100.0, 101.0, true, RowHighlight::Hovered},   {100.0, 98.5, true, RowHighlight::Hovered},
      {100.0, std::nan(""), false, RowHighlight::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(comment_row_highlight(c.row, c.playhead, c.hovered), c.expected) << c.row << " " << c.playhead;
  }
}

}  // namespace
}  // namespace present
