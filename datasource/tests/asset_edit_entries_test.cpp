/*
 * Tests the round trip between an asset's JSON and its edit entries. A snapshot captures an
 * asset's fields, a *_changes call turns an entry into an ordered list of member sets and
 * removals, and `apply` carries that list out as the document container does. `start_of` then
 * reads the edited asset back through Asset to check that edits and their undos move the start
 * time as intended. The remaining tests pin move-entry positions, the missing-asset and
 * missing-group messages, and how an entity address matches JSON.
 */
#include "datasource/document/asset_edit_entries.h"

#include <gtest/gtest.h>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "datasource/document/asset.h"

namespace {
namespace asset_edit_entries_test {

using base::json::JsonValue;
using namespace datasource;

JsonValue json(std::string_view text) {
  auto v = base::json::parse_json_value(text);
  // A parse failure marks the test failed and gives a default JsonValue, so the test continues.
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : JsonValue();
}

// What the document container does with a change list: set or remove each member in order.
void apply(JsonValue& asset, const AssetFieldChanges& changes) {
  // Changes are applied in list order, so a later change to the same member wins. `as_object`
  // assumes the asset is a JSON object.
  for (const FieldChange& c : changes.changes) {
    if (c.value) {
      asset.as_object().set(c.member, *c.value);
    } else {
      asset.as_object().erase(c.member);
    }
  }
}

double start_of(const JsonValue& asset) {
  auto typed = Asset::from_json_value(asset);
  EXPECT_TRUE(typed.ok());
  // No fallback zone is given, and -1 stands for "no start time" so it can be compared like a
  // time.
  return typed->start_time(std::nullopt).value_or(-1);
}

TEST(AssetSnapshots, OffsetAndAddress) {
  // An empty-string key is still a key. A null timeOffsetSeconds is captured as JSON null, unlike
  // an absent one.
  const OffsetEntry e = asset_offset_snapshot(json(R"({"key": "", "name": "a.mp4", "timeOffsetSeconds": null})"), 3);
  EXPECT_EQ(e.asset, (EntityAddress{"", "a.mp4", 3}));
  EXPECT_EQ(e.time_offset_seconds, JsonValue());
  // A non-string key or name leaves that part of the address empty, and an absent offset stays
  // absent.
  const OffsetEntry missing = asset_offset_snapshot(json(R"({"key": 5, "name": 6})"), 0);
  EXPECT_EQ(missing.asset, (EntityAddress{std::nullopt, std::nullopt, 0}));
  EXPECT_FALSE(missing.time_offset_seconds);
  EXPECT_FALSE(asset_offset_snapshot(json("7"), 1).time_offset_seconds);
  // The position passed here becomes the change list's position; the third part stays empty.
  EXPECT_EQ(offset_entry_changes(4, e),
            (AssetFieldChanges{{FieldChange{"timeOffsetSeconds", JsonValue()}}, 4, {}}));
  // An absent zone becomes a removal of fileTimeZone, not a write of null.
  EXPECT_EQ(time_zone_entry_changes(2, TimeZoneEntry{e.asset, std::nullopt}),
            (AssetFieldChanges{{FieldChange{"fileTimeZone", std::nullopt}}, 2, {}}));
}

TEST(AssetSnapshots, TimeFields) {
  // A non-string startOrEnd still yields the choice "Start", yet the raw value 3 is kept for undo.
  // A non-object timestamp entry is kept in the list.
  const AssetTimeSnapshot s = asset_time_snapshot(
      json(R"({"key": "k", "preferredSourceType": "SRT", "startOrEnd": 3, "fileTimeZone": null,
               "timestamps": [{"source": "SRT"}, 1]})"),
      0);
  EXPECT_EQ(s.source, (SourceChoice{"SRT", "Start"}));
  EXPECT_EQ(s.timestamps.size(), 2u);
  EXPECT_FALSE(s.file_start_time_components);
  EXPECT_EQ(s.file_time_zone, JsonValue());
  EXPECT_EQ(s.start_or_end, JsonValue(3));
  // A non-string preferredSourceType gives no choice at all.
  EXPECT_EQ(asset_time_snapshot(json(R"({"preferredSourceType": 1, "timestamps": {}})"), 0).source, std::nullopt);
  // Input that is not an object still gives a snapshot, empty except for the position.
  const AssetTimeSnapshot not_object = asset_time_snapshot(json("[1]"), 2);
  EXPECT_TRUE(not_object.timestamps.empty());
  EXPECT_FALSE(not_object.source);
  EXPECT_EQ(not_object.asset.position, 2u);
  // An empty-string startOrEnd is kept as it is; only a missing or non-string value becomes
  // "Start".
  EXPECT_EQ(read_time_source_choice(json(R"({"preferredSourceType": "X", "startOrEnd": ""})")),
            (SourceChoice{"X", ""}));
}

TEST(AssetSnapshots, TimeSourceChanges) {
  const TimeSourceEntry none{EntityAddress{}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}};
  // With nothing set, the entry removes all four time members, in this fixed order.
  EXPECT_EQ(time_source_entry_changes(1, none),
            (AssetFieldChanges{{FieldChange{"preferredSourceType", std::nullopt},
                                FieldChange{"startOrEnd", std::nullopt},
                                FieldChange{"fileStartTimeComponents", std::nullopt},
                                FieldChange{"fileTimeZone", std::nullopt}},
                               1,
                               {}}));
  const auto chosen = TimeSourceEntry::for_choice(EntityAddress{"k", std::nullopt, 0},
                                                  SourceChoice{"QuicktimeCreationDate", "End"},
                                                  json("[2024, 5, 1, 10, 0, 0]"), JsonValue("UTC"));
  const auto changes = time_source_entry_changes(0, chosen);
  // Indices follow the fixed order above; index 2 holds fileStartTimeComponents.
  EXPECT_EQ(changes.changes[0], (FieldChange{"preferredSourceType", JsonValue("QuicktimeCreationDate")}));
  EXPECT_EQ(changes.changes[1], (FieldChange{"startOrEnd", JsonValue("End")}));
  EXPECT_EQ(changes.changes[3], (FieldChange{"fileTimeZone", JsonValue("UTC")}));
}

// A custom time that marks the end of a recording keeps that reading through the edits.
TEST(AssetSnapshots, EndAnchoredAssetNeverMovesByItsDuration) {
  const char* original = R"({"key": "a", "startOrEnd": "End", "durationSeconds": 60,
      "fileStartTimeComponents": {"year": 2024, "month": 5, "date": 1, "hour": 10, "minute": 1, "second": 0, "millisecond": 0},
      "timestamps": [{"source": "SRT", "timeComponents": [2024, 5, 1, 9, 0, 0]}]})";
  JsonValue asset = json(original);
  const double before = start_of(asset);
  // The asset is end-anchored, so its start is the components' time less the 60 s duration.
  ASSERT_EQ(before, 1717236000.0);  // 10:01 less 60 s
  const AssetTimeSnapshot snapshot = asset_time_snapshot(asset, 0);

  // A file-time edit of a custom asset writes new components and keeps the rest as it is.
  TimeSourceEntry file_time = time_entry_from_snapshot(snapshot);
  file_time.file_start_time_components =
      TimeComponents::to_json_value(TimeComponents{2024, 5, 1, 10, 2, 0, 0});
  apply(asset, time_source_entry_changes(0, file_time));
  EXPECT_EQ(base::json::to_compact(*asset.find("startOrEnd")), "\"End\"");
  // Moving the components one minute later moves the start by 60 s: the End anchor and the
  // duration survive the edit.
  EXPECT_EQ(start_of(asset), before + 60);

  // Choosing a source, then undoing it, brings the asset back exactly.
  apply(asset, time_source_entry_changes(
                   0, TimeSourceEntry::for_choice(snapshot.asset, SourceChoice{"SRT", "Start"},
                                                  json("[2024, 5, 1, 9, 0, 0]"), std::nullopt)));
  // This is before − 3600. The SRT components read as a start, so the duration is no longer
  // subtracted.
  EXPECT_EQ(start_of(asset), 1717232400.0);
  // The undo entry, built from the first snapshot, writes back every member as captured and
  // removes those that were absent.
  apply(asset, time_source_entry_changes(0, time_entry_from_snapshot(snapshot)));
  EXPECT_EQ(start_of(asset), before);
  EXPECT_EQ(asset.find("preferredSourceType"), nullptr);
  EXPECT_EQ(base::json::to_compact(*asset.find("startOrEnd")), "\"End\"");
  EXPECT_EQ(base::json::to_compact(*asset.find("fileStartTimeComponents")),
            base::json::to_compact(*json(original).find("fileStartTimeComponents")));
}

TEST(AssetSnapshots, UndoRestoresAStartOrEndThatWasAbsent) {
  // The asset has a preferred source but no startOrEnd.
  JsonValue asset = json(R"({"preferredSourceType": "SRT", "timestamps": []})");
  const auto snapshot = asset_time_snapshot(asset, 0);
  // The choice reports "Start" even though the member is absent.
  EXPECT_EQ(snapshot.source, (SourceChoice{"SRT", "Start"}));
  apply(asset, time_source_entry_changes(
                   0, TimeSourceEntry::for_choice(snapshot.asset, SourceChoice{"GPMF", "Start"},
                                                  std::nullopt, std::nullopt)));
  EXPECT_NE(asset.find("startOrEnd"), nullptr);
  // The snapshot kept the member's absence, so undo removes the startOrEnd the choice wrote
  // instead of writing "Start".
  apply(asset, time_source_entry_changes(0, time_entry_from_snapshot(snapshot)));
  EXPECT_EQ(base::json::to_compact(asset), R"({"preferredSourceType":"SRT","timestamps":[]})");
}

TEST(MoveEntries, PositionsAndMessages) {
  const GroupAddress dest{"g2", "Stern", 1};
  const std::vector<AssetAddress> selected{{{"g1", std::nullopt, 0}, {"a", std::nullopt, 3}},
                                           {{"g1", std::nullopt, 0}, {std::nullopt, "b.mp4", 5}}};
  // Positions start at the given value and rise by one per selected asset: 4, then 5.
  const auto moves = build_move_entries(selected, dest, 4);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0], (MoveEntry{selected[0], dest, 4}));
  EXPECT_EQ(moves[1].position, 5u);
  EXPECT_EQ(build_move_entries(selected, dest, 0)[1].position, 1u);
  // A keyed asset is named by its key; a keyless one is named by its quoted name and position.
  EXPECT_EQ(move_names_asset_twice_error(EntityAddress{"a", std::nullopt, 3}, 2),
            "no asset named a in mediaGroups[2] — a move that names one asset twice has nothing to move the second time");
  EXPECT_EQ(move_names_asset_twice_error(EntityAddress{std::nullopt, "b \"1\".mp4", 5}, 0),
            "no asset named the keyless asset \"b \\\"1\\\".mp4\" at position 5 in mediaGroups[0] — a move that "
            "names one asset twice has nothing to move the second time");
  EXPECT_EQ(missing_group_error(GroupAddress{"g9", "x", 2}), "no media group named g9 in the body");
  // A keyless group without a name prints as an empty quoted name.
  EXPECT_EQ(missing_group_error(GroupAddress{std::nullopt, std::nullopt, 2}),
            "no media group named the keyless group \"\" at position 2 in the body");
}

TEST(Addresses, Matching) {
  const EntityAddress by_key{"k", "other", 9};
  const EntityAddress by_name{std::nullopt, "n", 0};
  const EntityAddress neither{std::nullopt, std::nullopt, 0};
  // An address with a key matches on that key alone, with letter case, and ignores the name.
  EXPECT_TRUE(entity_matches_address(json(R"({"key": "k", "name": "n"})"), by_key));
  // An entity with a string key never matches a keyless address.
  EXPECT_FALSE(entity_matches_address(json(R"({"key": "k", "name": "n"})"), by_name));
  EXPECT_FALSE(entity_matches_address(json(R"({"key": "K"})"), by_key));
  // A non-string or null key counts as no key, so the name decides.
  EXPECT_TRUE(entity_matches_address(json(R"({"key": 5, "name": "n"})"), by_name));
  EXPECT_TRUE(entity_matches_address(json(R"({"key": null, "name": "n"})"), by_name));
  EXPECT_FALSE(entity_matches_address(json(R"({"name": "n"})"), by_key));
  EXPECT_FALSE(entity_matches_address(json(R"({"name": "n"})"), neither));
  // An address with neither key nor name matches only entities with no string key and no string
  // name, which includes non-objects.
  EXPECT_TRUE(entity_matches_address(json(R"({"name": 3})"), neither));
  EXPECT_TRUE(entity_matches_address(json("4"), neither));
  EXPECT_FALSE(entity_matches_address(json("4"), by_name));
  EXPECT_EQ(quoted_text("a\tb\n\\\x01\xc2\x85é"), "\"a\\tb\\n\\\\\\u{1}\\u{85}é\"");
}

}  // namespace asset_edit_entries_test
}  // namespace
