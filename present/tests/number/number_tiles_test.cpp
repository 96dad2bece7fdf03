/*
 * Tests number_tile_layout, which sizes a tile's caption and per-boat value lines from the tile
 * rectangle and the boat count. It also tests number_value_text, which takes a boat's cell text
 * only when that cell carries the expected label.
 */
#include "present/number/number_tiles.h"

#include <gtest/gtest.h>

namespace present {
namespace {

TEST(NumberTileLayout, SizesFollowTheTileAndTheBoats) {
  // 400 × 200: caption 16 (28 clamped), values min(174 / 2 × 0.78, 82.67) = 67.86.
  const auto two = number_tile_layout(Rect{0, 0, 400, 200}, 2);
  EXPECT_FLOAT_EQ(two.caption_size, 16.0f);
  EXPECT_NEAR(two.value_size, 174.0f / 2 * 0.78f, 1e-4f);
  EXPECT_NEAR(two.pitch, two.value_size * 1.12f, 1e-4f);
  EXPECT_NEAR(two.first_centre_y, 100 + 0.35f * 16 - 2 * two.pitch / 2 + two.pitch / 2, 1e-3f);
  // A narrow tile: the width bounds the values.
  EXPECT_NEAR(number_tile_layout(Rect{0, 0, 60, 400}, 1).value_size, 60 * 0.62f / 3, 1e-4f);
}

TEST(NumberTileLayout, ManyBoatsStopAtElevenPointsAndNoBoatsCountOne) {
  // Forty boats in an 80-point tile would shrink the values below the 11-point floor.
  EXPECT_FLOAT_EQ(number_tile_layout(Rect{0, 0, 300, 80}, 40).value_size, 11.0f);
  // A count of zero lays out like one boat.
  EXPECT_EQ(number_tile_layout(Rect{0, 0, 300, 150}, 0), number_tile_layout(Rect{0, 0, 300, 150}, 1));
  // A huge tile stops the value size at 96.
  EXPECT_FLOAT_EQ(number_tile_layout(Rect{0, 0, 4000, 4000}, 1).value_size, 96.0f);
}

TEST(NumberValueText, TakesTheCellOnlyUnderItsOwnLabel) {
  OverlayRow row;
  row.cells = {{"SOG", "6.2"}, {"TWS", "—"}};
  // The cell at the index must carry the asked label. A different label, or an index past the
  // cells, gives a dash.
  EXPECT_EQ(number_value_text(row, 0, "SOG"), "6.2");
  EXPECT_EQ(number_value_text(row, 1, "TWS"), "—");
  EXPECT_EQ(number_value_text(row, 0, "Heel"), "—");
  EXPECT_EQ(number_value_text(row, 5, "SOG"), "—");
}

}  // namespace
}  // namespace present
