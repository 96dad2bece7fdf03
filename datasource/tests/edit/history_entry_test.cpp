/*
 * Tests the history-entry helpers: JSON equality that keeps integers apart from floats but ignores
 * object key order, the turning of whole doubles into integer JSON values below a size limit,
 * entity address matching, and the merging of successive offset nudges into one entry. The nudge
 * tests build each entry with edit_shift_media_offset and feed one nudge's redo entries, through
 * after, as the next nudge's snapshots. They then merge the two entries and ask cancels_out
 * whether the combined entry would leave the document as it was.
 */
#include "datasource/edit/history_entry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "datasource/edit/offset_builders.h"
#include "datasource/tests/edit/edit_fixture.h"

namespace {

using namespace datasource;
using namespace edit_test;
using base::json::JsonValue;

// An integer and a float of the same number are unequal (5 against 5.0, 0 against 0.0), while two
// float spellings of one value are equal. Array order matters and object key order does not, and
// the integer/float split holds inside objects too.
TEST(JsonEquality, KindsApartOrderIgnored) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // -1 and 18446744073709551615 share one 64-bit pattern but must still compare unequal.
  const Case cases[] = {
      {"5", "5.0", false},       {"5", "5", true},          {"-5", "-5", true},
      {"5.0", "5.00", true},     {"0", "0.0", false},         {"-1", "18446744073709551615", false},
      {"null", "null", true},    {"null", "false", false},  {"\"a\"", "\"a\"", true},
      {"[1, 2]", "[2, 1]", false}, {"[1, [2]]", "[1, [2]]", true},
      {R"({"a": 1, "b": 2})", R"({"b": 2, "a": 1})", true},
      {R"({"a": 1, "b": 2})", R"({"a": 1})", false},
      {R"({"a": 1})", R"({"a": 1.0})", false},
      {R"({"a": {"x": [1]}})", R"({"a": {"x": [1]}})", true},
      {"[]", "{}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(json_equal(json(c.a), json(c.b)), c.equal) << c.a << " vs " << c.b;
  // Two absent values are equal, but an absent value differs from a present default JsonValue.
  EXPECT_TRUE(json_equal(std::optional<JsonValue>{}, std::optional<JsonValue>{}));
  EXPECT_FALSE(json_equal(std::optional<JsonValue>{JsonValue()}, std::optional<JsonValue>{}));
}

// Whole doubles become integers only below a magnitude limit between 8.9e15 and 9e15, so 9e15 and
// -9e15 stay floats. 2.5 stays a float, and -0.0 becomes the integer 0.
TEST(JsonNumbers, WholeValuesBelowTheLimitAreIntegers) {
  EXPECT_EQ(json_number(5.0), JsonValue(5));
  EXPECT_EQ(json_number(-3.0), JsonValue(-3));
  EXPECT_EQ(json_number(-0.0), JsonValue(0));
  EXPECT_EQ(json_number(2.5), JsonValue(2.5));
  EXPECT_EQ(json_number(8.9e15), JsonValue(8900000000000000));
  EXPECT_EQ(json_number(9e15), JsonValue(9e15));
  EXPECT_EQ(json_number(-9e15), JsonValue(-9e15));
}

// When an address has a key, the keys decide and name and position are ignored, and a keyed
// address never matches a keyless one. Between keyless addresses both name and position must
// agree, and an absent name differs from an empty one.
TEST(SameEntity, KeysDecideElseNameAndPosition) {
  EXPECT_TRUE(same_entity_address(EntityAddress{"k", "a", 1}, EntityAddress{"k", "b", 2}));
  EXPECT_FALSE(same_entity_address(EntityAddress{"k", "a", 1}, EntityAddress{std::nullopt, "a", 1}));
  EXPECT_TRUE(same_entity_address(name_address("a", 1), name_address("a", 1)));
  EXPECT_FALSE(same_entity_address(name_address("a", 1), name_address("a", 2)));
  EXPECT_TRUE(same_entity_address(name_address(std::nullopt, 1), name_address(std::nullopt, 1)));
  EXPECT_FALSE(same_entity_address(name_address(std::nullopt, 1), name_address("", 1)));
}

// Builds one keyed snapshot per pair at positions 0, 1, ...; a null value pointer stands for an
// asset with no offset.
std::vector<OffsetEntry> snapshots(std::initializer_list<std::pair<const char*, const char*>> assets) {
  std::vector<OffsetEntry> out;
  size_t i = 0;
  for (const auto& [key, value] : assets) {
    out.push_back(OffsetEntry{key_address(key, i++), value ? std::optional(json(value)) : std::nullopt});
  }
  return out;
}

// The entries a nudge leaves, as the next nudge's snapshots read them.
std::vector<OffsetEntry> after(const HistoryEntry& e) { return std::get<DocumentEdit::AdjustOffset>(e.redo.kind).entries; }

// Nudging +0.5 then -0.5 merges to a zero shift both ways. With one offset missing the merge does
// not cancel, because the redo entries no longer equal the start. With both offsets present they
// do, and the entry cancels.
TEST(OffsetNudges, ThereAndBackCancels) {
  const GroupAddress g = key_address("G");
  const auto start = snapshots({{"a", "3"}, {"b", nullptr}});
  const auto plus = edit_shift_media_offset(g, start, 0.5, std::nullopt);
  ASSERT_TRUE(plus);
  const auto minus = edit_shift_media_offset(g, after(*plus), -0.5, std::nullopt);
  ASSERT_TRUE(minus);
  const auto merged = HistoryEntry::merge_offset_nudges(*plus, *minus);
  ASSERT_TRUE(merged);
  const auto& redo = std::get<DocumentEdit::AdjustOffset>(merged->redo.kind);
  const auto& undo = std::get<DocumentEdit::AdjustOffset>(merged->undo.kind);
  EXPECT_EQ(redo.shift, 0.0);
  EXPECT_EQ(undo.shift, 0.0);
  // 3 + 0.5 - 0.5 is the integer 3 again; the missing member, though, came back as the integer 0.
  EXPECT_EQ(redo.entries[0].time_offset_seconds, JsonValue(3));
  // The merged undo keeps the first nudge's snapshots, the absent offset included.
  EXPECT_EQ(undo.entries, start);
  EXPECT_FALSE(HistoryEntry::cancels_out(*merged));

  const auto present = snapshots({{"a", "3"}, {"b", "1.25"}});
  const auto up = edit_shift_media_offset(g, present, 0.5, std::nullopt);
  const auto down = edit_shift_media_offset(g, after(*up), -0.5, std::nullopt);
  const auto back = HistoryEntry::merge_offset_nudges(*up, *down);
  ASSERT_TRUE(back);
  EXPECT_TRUE(offset_changes_equal(std::get<DocumentEdit::AdjustOffset>(back->redo.kind).entries, present));
  EXPECT_TRUE(HistoryEntry::cancels_out(*back));
}

// cancels_out needs a zero shift and redo entries equal to the start. The first case fails on the
// shift, the second on the entries.
TEST(OffsetNudges, FloatSumsThatAreNotExact) {
  const GroupAddress g = key_address("G");
  // 0.1 + 0.2 - 0.3 leaves 5.55e-17 of shift and of offset: the entry stays, with both.
  auto entry = edit_shift_media_offset(g, snapshots({{"a", "0"}}), 0.1, std::nullopt);
  for (double d : {0.2, -0.3}) {
    const auto next = edit_shift_media_offset(g, after(*entry), d, std::nullopt);
    ASSERT_TRUE(next);
    // Each round merges the running entry with a nudge whose snapshots are the running entry's
    // redo entries.
    entry = HistoryEntry::merge_offset_nudges(*entry, *next);
    ASSERT_TRUE(entry);
  }
  const auto& redo = std::get<DocumentEdit::AdjustOffset>(entry->redo.kind);
  EXPECT_NE(*redo.shift, 0.0);
  EXPECT_EQ(redo.entries[0].time_offset_seconds, JsonValue(0.1 + 0.2 - 0.3));
  // The undo still holds the first nudge's snapshot, so the starting offset stays the integer 0.
  EXPECT_EQ(std::get<DocumentEdit::AdjustOffset>(entry->undo.kind).entries[0].time_offset_seconds, JsonValue(0));
  EXPECT_FALSE(HistoryEntry::cancels_out(*entry));

  // 0.1 + 0.2 - 0.2 sums to exactly zero, but the offset ends at 0.10000000000000003: the
  // entries decide, and the entry stays.
  auto there = edit_shift_media_offset(g, snapshots({{"a", "0.1"}}), 0.2, std::nullopt);
  auto back = edit_shift_media_offset(g, after(*there), -0.2, std::nullopt);
  const auto merged = HistoryEntry::merge_offset_nudges(*there, *back);
  ASSERT_TRUE(merged);
  EXPECT_EQ(std::get<DocumentEdit::AdjustOffset>(merged->redo.kind).shift, 0.0);
  EXPECT_FALSE(HistoryEntry::cancels_out(*merged));
}

// Two nudges merge only when both are shift edits of the same group with their entries listed in
// the same order. A keyed group matches by key despite a rename; a keyless one needs the same name
// and position.
TEST(OffsetNudges, WhatMerges) {
  const auto nudge = [](GroupAddress g, std::vector<OffsetEntry> s, double d) {
    return *edit_shift_media_offset(std::move(g), std::move(s), d, std::nullopt);
  };
  const auto ab = snapshots({{"a", "1"}, {"b", "2"}});
  auto ba = ab;
  std::swap(ba[0], ba[1]);
  const GroupAddress keyed = EntityAddress{"G", "Camera", 0};
  // Listed in another order: no merge.
  EXPECT_FALSE(HistoryEntry::merge_offset_nudges(nudge(keyed, ab, 1), nudge(keyed, ba, 1)));
  // A keyed group renamed between the nudges still merges.
  EXPECT_TRUE(HistoryEntry::merge_offset_nudges(nudge(keyed, ab, 1), nudge(EntityAddress{"G", "Renamed", 0}, ab, 1)));
  // A keyless group at another position does not.
  EXPECT_FALSE(HistoryEntry::merge_offset_nudges(nudge(name_address("C", 0), ab, 1), nudge(name_address("C", 1), ab, 1)));
  EXPECT_TRUE(HistoryEntry::merge_offset_nudges(nudge(name_address("C", 0), ab, 1), nudge(name_address("C", 0), ab, 1)));
  // A set is no nudge.
  const auto set = *edit_set_media_offset(keyed, ab, 9);
  EXPECT_FALSE(HistoryEntry::merge_offset_nudges(nudge(keyed, ab, 1), set));
  EXPECT_FALSE(HistoryEntry::merge_offset_nudges(set, nudge(keyed, ab, 1)));
  // The set edit's redo carries no shift, and here it changes the values, so it does not cancel.
  EXPECT_FALSE(HistoryEntry::cancels_out(set));
  // A shift of zero over identical lists cancels even when the undo is of the set form.
  const HistoryEntry zero{DocumentEdit::AdjustOffset{0.0, ab, keyed}, DocumentEdit::AdjustOffset{std::nullopt, ab, keyed}};
  EXPECT_TRUE(HistoryEntry::cancels_out(zero));
  // A NaN shift never compares equal to zero, so this entry stays even though its lists are
  // identical.
  const HistoryEntry nan{DocumentEdit::AdjustOffset{std::nan(""), ab, keyed}, DocumentEdit::AdjustOffset{std::nullopt, ab, keyed}};
  EXPECT_FALSE(HistoryEntry::cancels_out(nan));
}

}  // namespace
