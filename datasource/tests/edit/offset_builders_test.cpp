/*
 * Tests the builders that turn an offset or rotation change into a history entry of redo and undo
 * edits. A shift adds to each snapshot, counts missing or non-number offsets as 0 and writes whole
 * results as integers. It is refused for an empty list, a zero or non-finite shift, a shift that
 * leaves any chosen value unchanged, a result that overflows, or a position not in the list. A set
 * compares exact JSON values, so 7.0 and 7 differ. Rotation snaps angles to quarter turns.
 */
#include "datasource/edit/offset_builders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "datasource/tests/edit/edit_fixture.h"

namespace {

using namespace datasource;
using namespace edit_test;
using base::json::JsonValue;

const GroupAddress kGroup = key_address("G");

// Builds keyless snapshots named f0, f1, ... at positions 0, 1, ...; an absent value means a
// missing offset.
std::vector<OffsetEntry> offsets(std::vector<std::optional<JsonValue>> values) {
  std::vector<OffsetEntry> out;
  for (size_t i = 0; i < values.size(); ++i) out.push_back(OffsetEntry{name_address("f" + std::to_string(i), i), values[i]});
  return out;
}

// Reads the offset-adjust form of an edit; std::get throws if the edit holds another kind.
const DocumentEdit::AdjustOffset& adjust(const DocumentEdit& e) { return std::get<DocumentEdit::AdjustOffset>(e.kind); }

// The undo keeps the original snapshots, the string offset and the absent one included.
TEST(ShiftOffset, Values) {
  const auto e = edit_shift_media_offset(kGroup, offsets({JsonValue(3.5), std::nullopt, JsonValue("x")}), 1.5, std::nullopt);
  ASSERT_TRUE(e);
  const auto& redo = adjust(e->redo);
  EXPECT_EQ(redo.shift, 1.5);
  EXPECT_EQ(adjust(e->undo).shift, -1.5);
  // 3.5 + 1.5 is written as the integer 5; a missing or non-number offset counts as 0.
  EXPECT_EQ(redo.entries[0].time_offset_seconds, JsonValue(5));
  EXPECT_EQ(redo.entries[1].time_offset_seconds, JsonValue(1.5));
  EXPECT_EQ(redo.entries[2].time_offset_seconds, JsonValue(1.5));
  EXPECT_EQ(adjust(e->undo).entries, offsets({JsonValue(3.5), std::nullopt, JsonValue("x")}));
  EXPECT_EQ(redo.group, kGroup);

  const auto missing = edit_shift_media_offset(kGroup, offsets({std::nullopt}), 2.5, std::nullopt);
  EXPECT_EQ(adjust(missing->redo).entries[0].time_offset_seconds, JsonValue(2.5));
  EXPECT_EQ(adjust(missing->undo).entries[0].time_offset_seconds, std::nullopt);
}

TEST(ShiftOffset, Refusals) {
  EXPECT_FALSE(edit_shift_media_offset(kGroup, {}, 1, std::nullopt));
  for (double d : {0.0, std::nan(""), double(INFINITY)}) EXPECT_FALSE(edit_shift_media_offset(kGroup, offsets({JsonValue(1)}), d, std::nullopt));
  // Too small to move one file refuses all of them.
  EXPECT_FALSE(edit_shift_media_offset(kGroup, offsets({std::nullopt, JsonValue(100)}), 1e-20, std::nullopt));
  // 1.7e308 + 1e308 overflows to infinity, so the shift is refused. Position 4 names no entry of a
  // one-entry list.
  EXPECT_FALSE(edit_shift_media_offset(kGroup, offsets({JsonValue(1.7e308)}), 1e308, std::nullopt));
  EXPECT_FALSE(edit_shift_media_offset(kGroup, offsets({JsonValue(1)}), 1, 4));
}

TEST(ShiftOffset, OnlyOnePosition) {
  // Only position 1 is shifted, and 0 + 1e-20 changes it. The 100 that 1e-20 cannot move is left
  // out rather than refusing the edit.
  const auto e = edit_shift_media_offset(kGroup, offsets({JsonValue(100), JsonValue(0)}), 1e-20, 1);
  ASSERT_TRUE(e);
  ASSERT_EQ(adjust(e->redo).entries.size(), 1u);
  EXPECT_EQ(adjust(e->redo).entries[0].asset.position, 1u);
}

// Setting 7 over two integer 7s changes nothing and is refused. A float 7.0 is rewritten as the
// integer 7, with the float kept in the undo, and a set edit carries no shift.
TEST(SetOffset, ExactValuesDecide) {
  EXPECT_FALSE(edit_set_media_offset(kGroup, offsets({JsonValue(7), JsonValue(7)}), 7));
  const auto rewrite = edit_set_media_offset(kGroup, offsets({JsonValue(7), JsonValue(7.0)}), 7);
  ASSERT_TRUE(rewrite);
  EXPECT_EQ(adjust(rewrite->redo).shift, std::nullopt);
  EXPECT_EQ(adjust(rewrite->redo).entries[1].time_offset_seconds, JsonValue(7));
  EXPECT_EQ(adjust(rewrite->undo).entries[1].time_offset_seconds, JsonValue(7.0));
  // The float 5.0 is not the integer 5: setting 5 is an edit, a second one is not.
  const auto five = edit_set_media_offset(kGroup, offsets({JsonValue(5.0)}), 5);
  ASSERT_TRUE(five);
  EXPECT_FALSE(edit_set_media_offset(kGroup, adjust(five->redo).entries, 5));
  // A missing offset set to 0 is an edit, since absence is not the integer 0. A NaN value and an
  // empty list are refused.
  EXPECT_TRUE(edit_set_media_offset(kGroup, offsets({std::nullopt}), 0));
  EXPECT_TRUE(edit_set_media_offset(kGroup, offsets({JsonValue(1)}), -2.5));
  EXPECT_FALSE(edit_set_media_offset(kGroup, offsets({JsonValue(1)}), std::nan("")));
  EXPECT_FALSE(edit_set_media_offset(kGroup, {}, 1));
}

// Angles round to the nearest quarter turn, halves away from zero (45 to 90, -45 to -90), then
// wrap into 0 to 270 (-90 to 270, 450 to 90). NaN and infinity give 0.
TEST(Rotation, Quantize) {
  const std::pair<double, double> cases[] = {{44.9, 0},   {45, 90},    {-45, 270}, {135, 180}, {-90, 270},
                                             {450, 90},   {NAN, 0},    {INFINITY, 0}, {1e300, 270}, {-1e300, 0},
                                             {-135, 180}, {269, 270}};
  for (const auto& [in, out] : cases) EXPECT_EQ(quantize_rotation(in), out) << in;
}

// The result is the current userRotation plus the turn, quantized: 100 + 90 = 190 becomes 180. The
// undo keeps the prior value, with absent staying absent.
TEST(Rotation, Edit) {
  const AssetAddress a{kGroup, key_address("A")};
  const auto from_100 = edit_rotate_media(a, JsonValue(100), 90);
  EXPECT_EQ(from_100.degrees, 180);
  EXPECT_EQ(std::get<DocumentEdit::Rotate>(from_100.entry.redo.kind).user_rotation, JsonValue(180));
  EXPECT_EQ(std::get<DocumentEdit::Rotate>(from_100.entry.undo.kind).user_rotation, JsonValue(100));
  const auto from_none = edit_rotate_media(a, std::nullopt, -90);
  EXPECT_EQ(from_none.degrees, 270);
  EXPECT_EQ(std::get<DocumentEdit::Rotate>(from_none.entry.undo.kind).user_rotation, std::nullopt);
  // A full turn is still an entry; a text counts as 0.
  EXPECT_EQ(edit_rotate_media(a, JsonValue(90.0), 360).degrees, 90);
  EXPECT_EQ(edit_rotate_media(a, JsonValue("90"), 180).degrees, 180);
}

}  // namespace
