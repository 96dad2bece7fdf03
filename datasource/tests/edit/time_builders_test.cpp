/*
 * Tests the builders that change how an asset's time is chosen. edit_set_time_source picks a
 * candidate timestamp of a source with Start or End. edit_set_custom_time keeps the time shown now
 * as a custom time. edit_set_file_time and edit_set_time_zone set the custom file time and the
 * zone. Each builder reads AssetTimeSnapshot values made from asset JSON by asset_time_snapshot,
 * and its redo and undo hold one entry per snapshot, the undo rebuilt from the snapshot's current
 * fields. Builders refuse an empty selection and a request that changes nothing. The last tests
 * apply the edits to a document and check that undo restores the body text exactly, member order
 * included.
 */
#include "datasource/edit/time_builders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "datasource/tests/edit/edit_fixture.h"

namespace {
namespace time_builders_test {

using namespace datasource;
using namespace edit_test;
using base::json::JsonValue;

// Every builder call uses this address. The apply test at the end also needs it to match the
// document's group key "G".
const GroupAddress kGroup = key_address("G");

// Parses the asset JSON text and takes its snapshot at the given position, 0 unless stated.
AssetTimeSnapshot snapshot(const char* asset, size_t position = 0) { return asset_time_snapshot(json(asset), position); }

// std::get throws if the edit is not a TimeSource edit, which fails the test instead of reading a
// wrong kind.
const std::vector<TimeSourceEntry>& redo_entries(const HistoryEntry& e) {
  return std::get<DocumentEdit::TimeSource>(e.redo.kind).entries;
}
const std::vector<TimeSourceEntry>& undo_entries(const HistoryEntry& e) {
  return std::get<DocumentEdit::TimeSource>(e.undo.kind).entries;
}

// There are two SRT candidates, with the first in the list coming first. QuicktimeCreationDate has
// no zone. EXIF has array components and a numeric zone. GPMF has year-only components and an
// empty-string zone.
constexpr const char* kCandidates = R"({"key": "a", "timestamps": [
    {"source": "SRT", "timeComponents": {"year": 2024, "month": 0, "date": 1, "hour": 1, "minute": 0, "second": 0}, "timeZone": "UTC"},
    {"source": "SRT", "timeComponents": {"year": 2025}, "timeZone": "Asia/Tokyo"},
    {"source": "QuicktimeCreationDate", "timeComponents": {"year": 2024, "month": 0, "date": 1, "hour": 2, "minute": 0, "second": 0}},
    {"source": "EXIF", "timeComponents": [2024, 0, 1], "timeZone": 5},
    {"source": "GPMF", "timeComponents": {"year": 2024}, "timeZone": ""}]})";

TEST(TimeSourceBuilder, Refusals) {
  const auto s = snapshot(kCandidates);
  // "Start" and "End" are matched case-sensitively. With these candidates, End is refused for SRT
  // and GPMF but accepted for QuicktimeCreationDate.
  EXPECT_FALSE(edit_set_time_source(kGroup, {}, "SRT", "Start", std::nullopt));
  EXPECT_FALSE(edit_set_time_source(kGroup, {s}, "SRT", "start", std::nullopt));
  EXPECT_FALSE(edit_set_time_source(kGroup, {s}, "SRT", "End", std::nullopt));
  EXPECT_FALSE(edit_set_time_source(kGroup, {s}, "GPMF", "End", std::nullopt));
  EXPECT_TRUE(edit_set_time_source(kGroup, {s}, "QuicktimeCreationDate", "End", std::nullopt));
  // An array of components is refused here.
  EXPECT_FALSE(edit_set_time_source(kGroup, {s}, "EXIF", "Start", std::nullopt));
  // One asset of the selection lacking the source refuses all.
  EXPECT_FALSE(edit_set_time_source(kGroup, {s, snapshot(R"({"key": "b"})", 1)}, "SRT", "Start", std::nullopt));
  // Already chosen with these values: nothing changes.
  const auto chosen = snapshot(R"({"key": "a", "preferredSourceType": "SRT", "startOrEnd": "Start",
      "fileStartTimeComponents": {"year": 2025}, "fileTimeZone": "Z",
      "timestamps": [{"source": "SRT", "timeComponents": {"year": 2025}, "timeZone": "Z"}]})");
  // All of source, startOrEnd, components and zone already equal those of the only SRT candidate,
  // so there is no change.
  EXPECT_FALSE(edit_set_time_source(kGroup, {chosen}, "SRT", "Start", std::nullopt));
}

TEST(TimeSourceBuilder, FirstCandidateDecidesTimeAndZone) {
  // Of the two SRT candidates the first wins (hour 1, UTC), and its zone wins over the fallback
  // Europe/Paris.
  const auto e = edit_set_time_source(kGroup, {snapshot(kCandidates)}, "SRT", "Start", std::string("Europe/Paris"));
  ASSERT_TRUE(e);
  const TimeSourceEntry& r = redo_entries(*e)[0];
  EXPECT_EQ(r.source, (SourceChoice{"SRT", "Start"}));
  EXPECT_EQ(r.start_or_end, JsonValue("Start"));
  EXPECT_EQ(r.file_start_time_components->find("hour")->as_uint(), 1u);
  EXPECT_EQ(r.file_time_zone, JsonValue("UTC"));
  // The undo entry is exactly what time_entry_from_snapshot gives for the same input, so the undo
  // writes back the asset's previous fields.
  EXPECT_EQ(undo_entries(*e)[0], time_entry_from_snapshot(snapshot(kCandidates)));

  struct Zone {
    const char* source;
    std::optional<std::string> fallback;
    std::optional<JsonValue> zone;
  };
  // QuicktimeCreationDate has no zone, so the fallback is used. With no fallback the zone is
  // absent, and an empty fallback is stored as "". GPMF's empty-string zone counts as no zone, so
  // the fallback replaces it.
  const Zone zones[] = {
      {"QuicktimeCreationDate", "Europe/Paris", JsonValue("Europe/Paris")},
      {"QuicktimeCreationDate", std::nullopt, std::nullopt},
      {"QuicktimeCreationDate", "", JsonValue("")},
      {"GPMF", "Europe/Paris", JsonValue("Europe/Paris")},
  };
  for (const Zone& z : zones) {
    auto candidates = snapshot(kCandidates);
    for (JsonValue& t : candidates.timestamps) {
      // Only the GPMF row reads this changed candidate. The other rows choose
      // QuicktimeCreationDate.
      if (t.find("source")->as_string() == "GPMF") t.as_object().set("timeComponents", json("{}"));
    }
    const auto built = edit_set_time_source(kGroup, {candidates}, z.source, "Start", z.fallback);
    ASSERT_TRUE(built) << z.source;
    EXPECT_EQ(redo_entries(*built)[0].file_time_zone, z.zone) << z.source;
  }
}

TEST(CustomTimeBuilder, KeepsTheTimeShownNow) {
  // The chosen candidate has no zone: the asset's own zone stays.
  const auto keeps_zone = edit_set_custom_time(kGroup, {snapshot(R"({"key": "a", "preferredSourceType": "QuicktimeCreationDate",
      "startOrEnd": "End", "fileTimeZone": "Europe/Oslo", "timestamps": [{"source": "QuicktimeCreationDate", "timeComponents": {"year": 2024}}]})")},
                                               std::string("UTC"));
  ASSERT_TRUE(keeps_zone);
  const TimeSourceEntry& r = redo_entries(*keeps_zone)[0];
  // No source means custom time. The components come from the candidate of the asset's current
  // preferred source.
  EXPECT_EQ(r.source, std::nullopt);
  EXPECT_EQ(r.file_start_time_components, json(R"({"year": 2024})"));
  EXPECT_EQ(r.file_time_zone, JsonValue("Europe/Oslo"));
  // "startOrEnd" is kept as it is, so the time reads as before.
  EXPECT_EQ(r.start_or_end, JsonValue("End"));
  // In the change list, startOrEnd is the second field change, and it keeps "End".
  EXPECT_EQ(time_source_entry_changes(0, r).changes[1], (FieldChange{"startOrEnd", JsonValue("End")}));

  // A candidate zone that is a number: the fallback. An array of components is copied unchanged.
  const auto fallback = edit_set_custom_time(kGroup, {snapshot(R"({"key": "a", "preferredSourceType": "EXIF", "fileTimeZone": "Europe/Oslo",
      "timestamps": [{"source": "EXIF", "timeComponents": [2024, 0, 1], "timeZone": 5}]})")},
                                             std::string("UTC"));
  ASSERT_TRUE(fallback);
  // The candidate's numeric zone 5 is not used, and the fallback UTC wins over the asset's own
  // Europe/Oslo.
  EXPECT_EQ(redo_entries(*fallback)[0].file_time_zone, JsonValue("UTC"));
  EXPECT_EQ(redo_entries(*fallback)[0].file_start_time_components, json("[2024, 0, 1]"));
  // The asset had no startOrEnd, so none is written.
  EXPECT_EQ(redo_entries(*fallback)[0].start_or_end, std::nullopt);

  // No candidate of the chosen source: the file time and the asset's zone.
  const auto no_candidate = edit_set_custom_time(kGroup, {snapshot(R"({"key": "a", "preferredSourceType": "SRT",
      "fileStartTimeComponents": {"year": 1}, "fileTimeZone": ""})")}, std::nullopt);
  ASSERT_TRUE(no_candidate);
  EXPECT_EQ(redo_entries(*no_candidate)[0].file_start_time_components, json(R"({"year": 1})"));
  // The asset's empty zone "" becomes no zone at all. An empty fallback in time source edits, by
  // contrast, is kept as "".
  EXPECT_EQ(redo_entries(*no_candidate)[0].file_time_zone, std::nullopt);

  // Already Custom: nothing changes, whatever its zone holds.
  EXPECT_FALSE(edit_set_custom_time(kGroup, {snapshot(R"({"key": "a", "fileTimeZone": 3, "fileStartTimeComponents": {"year": 1}})")},
                                    std::string("UTC")));
  // An empty selection is refused.
  EXPECT_FALSE(edit_set_custom_time(kGroup, {}, std::nullopt));
}

TEST(FileTimeBuilder, CustomFilesOnly) {
  // The millisecond 250 is written as a seventh member of the components object, as the expected
  // text shows.
  const base::TimeComponents t{2024, 5, 15, 12, 40, 0, 250};
  EXPECT_FALSE(edit_set_file_time(kGroup, {}, t));
  // One asset with a preferred source refuses the whole batch, because file time is set only on
  // custom assets.
  EXPECT_FALSE(edit_set_file_time(kGroup, {snapshot(R"({"key": "a"})"), snapshot(R"({"key": "b", "preferredSourceType": "SRT"})", 1)}, t));
  const auto e = edit_set_file_time(kGroup, {snapshot(R"({"key": "a", "fileTimeZone": null, "startOrEnd": "End"})")}, t);
  ASSERT_TRUE(e);
  const TimeSourceEntry& r = redo_entries(*e)[0];
  EXPECT_EQ(base::json::to_compact(*r.file_start_time_components),
            R"({"year":2024,"month":5,"date":15,"hour":12,"minute":40,"second":0,"millisecond":250})");
  // A null zone stays JSON null rather than being removed, and startOrEnd is carried over
  // unchanged.
  EXPECT_EQ(r.file_time_zone, JsonValue());
  EXPECT_EQ(r.start_or_end, JsonValue("End"));
  // The same components with their members in another order count as equal, so nothing changes and
  // the builder refuses.
  EXPECT_FALSE(edit_set_file_time(kGroup, {asset_time_snapshot(json(R"({"key": "a", "fileStartTimeComponents":
      {"month": 5, "year": 2024, "date": 15, "hour": 12, "minute": 40, "second": 0, "millisecond": 250}})"), 0)}, t));
}

TEST(TimeZoneBuilder, NamesStoredUntrimmed) {
  // A zone made only of a blank, a tab and a no-break space is refused, and so is setting the zone
  // an asset already has.
  EXPECT_FALSE(edit_set_time_zone(kGroup, {snapshot(R"({"key": "a"})")}, " \t\u00a0"));
  EXPECT_FALSE(edit_set_time_zone(kGroup, {}, "UTC"));
  EXPECT_FALSE(edit_set_time_zone(kGroup, {snapshot(R"({"key": "a", "fileTimeZone": "UTC"})")}, "UTC"));
  // One asset already in UTC does not refuse the batch while another changes. Both get entries,
  // indexed in selection order.
  const auto e = edit_set_time_zone(kGroup, {snapshot(R"({"key": "a", "fileTimeZone": "UTC"})"), snapshot(R"({"key": "b"})", 1)},
                                    " Europe/Oslo");
  ASSERT_TRUE(e);
  const auto& redo = std::get<DocumentEdit::TimeZone>(e->redo.kind).entries;
  const auto& undo = std::get<DocumentEdit::TimeZone>(e->undo.kind).entries;
  // The leading space is kept as given.
  EXPECT_EQ(redo[1].file_time_zone, JsonValue(" Europe/Oslo"));
  EXPECT_EQ(undo[0].file_time_zone, JsonValue("UTC"));
  // Asset "b" had no zone, so its undo entry holds none and the member is removed again.
  EXPECT_EQ(undo[1].file_time_zone, std::nullopt);
}

// The undo of a time edit restores "startOrEnd" exactly as it was, also when it was missing.
TEST(TimeEdits, UndoRestoresStartOrEndVerbatim) {
  // The asset prefers SRT but only has a QuicktimeCreationDate candidate, and it has no startOrEnd
  // member. The undo must remove startOrEnd rather than write a value.
  LoadedDocument doc = document_from(R"({"mediaGroups": [{"key": "G", "assets": [
      {"key": "a", "preferredSourceType": "SRT", "durationSeconds": 60,
       "timestamps": [{"source": "QuicktimeCreationDate", "timeComponents": {"year": 2024, "month": 0, "date": 1, "hour": 0, "minute": 0, "second": 0}}]}]}]})");
  const std::string before = body_text(doc);
  // The snapshot is taken from the live document body, so it matches what the edit is applied to.
  const auto snapshots = std::vector{asset_time_snapshot(doc.body.find("mediaGroups")->as_array()[0].find("assets")->as_array()[0], 0)};
  const auto e = edit_set_time_source(kGroup, snapshots, "QuicktimeCreationDate", "End", std::nullopt);
  ASSERT_TRUE(e);
  apply_ok(doc, e->redo);
  EXPECT_EQ(doc.document.media_groups[0].assets[0].start_or_end, "End");
  apply_ok(doc, e->undo);
  EXPECT_EQ(body_text(doc), before);
}

}  // namespace time_builders_test
}  // namespace

namespace {
namespace time_builders_test {

using namespace datasource;
using namespace edit_test;

// Undoing a change that removed members puts them back in their places, not at the end.
TEST(TimeEdits, UndoPutsRemovedMembersBackInPlace) {
  // preferredSourceType comes before key and fileStartTimeComponents is last, so restoring in
  // place can be told apart from appending.
  LoadedDocument doc = document_from(R"({"mediaGroups": [{"key": "G", "assets": [
      {"preferredSourceType": "SRT", "key": "a", "fileTimeZone": "UTC", "startOrEnd": "Start",
       "timestamps": [{"source": "SRT", "timeComponents": {"year": 2024, "month": 0, "date": 1, "hour": 0, "minute": 0, "second": 0}}],
       "fileStartTimeComponents": {"year": 2023, "month": 0, "date": 1, "hour": 0, "minute": 0, "second": 0}}]}]})");
  const std::string before = body_text(doc);
  const auto& asset = doc.body.find("mediaGroups")->as_array()[0].find("assets")->as_array()[0];
  const auto custom = edit_set_custom_time(key_address("G"), {asset_time_snapshot(asset, 0)}, std::nullopt);
  ASSERT_TRUE(custom);
  apply_ok(doc, custom->redo);
  // The custom time edit removes preferredSourceType from the asset.
  EXPECT_EQ(asset.find("preferredSourceType"), nullptr);
  const auto zone = edit_set_time_zone(key_address("G"), {asset_time_snapshot(asset, 0)}, "Europe/Rome");
  ASSERT_TRUE(zone);
  apply_ok(doc, zone->redo);
  apply_ok(doc, zone->undo);
  // The undos run in the reverse order of the redos, which each undo needs to find the state its
  // redo left.
  apply_ok(doc, custom->undo);
  EXPECT_EQ(body_text(doc), before);
  // The redo of a removal is unchanged by this: a member that comes back new goes to the end.
  apply_ok(doc, custom->redo);
  // With preferredSourceType gone, key leads and fileTimeZone follows, as the first 18 characters
  // of the compact text show.
  EXPECT_EQ(base::json::to_compact(asset).substr(0, 18), R"({"key":"a","fileTi)");
}

}  // namespace time_builders_test
}  // namespace
