// Member edits of assets, comments and group names.

#include <gtest/gtest.h>

#include "datasource/edit/apply_edit.h"
#include "datasource/tests/edit/edit_fixture.h"

namespace {

using namespace datasource;
using namespace edit_test;
using base::json::JsonValue;

// Group G is keyed and holds keyed A1 and A3, with keyless "two.jpg" between them at index 1.
// "Loose" holds an asset in array form, which the model reads but edits refuse as not a JSON
// object. "Other" has no assets member, and boat B2 has null annotations.
constexpr const char* kDocument = R"({
  "boats": [{"key": "B1", "annotations": [{"key": "N1", "type": "Comment", "comment": "hi"}]},
            {"key": "B2", "annotations": null}],
  "mediaGroups": [
    {"key": "G", "name": "Camera", "assets": [
      {"key": "A1", "name": "one.mp4", "timeOffsetSeconds": 5.0, "userRotation": 90},
      {"name": "two.jpg"},
      {"key": "A3", "timeOffsetSeconds": 3, "fileTimeZone": "UTC"}]},
    {"name": "Loose", "assets": [[null, null, null, null, null, null, null, null, null, null,
                                  null, null, null, null, null, null, null, null, null, null]]},
    {"name": "Other"}]})";

// Addresses group G by key, and `kOne` addresses asset A1 inside it.
const GroupAddress kCamera = key_address("G");
const AssetAddress kOne{kCamera, key_address("A1")};

// Pairs an asset address with the value to write into its offset member.
OffsetEntry offset(EntityAddress a, std::optional<JsonValue> v) { return OffsetEntry{std::move(a), std::move(v)}; }

// A rotation returns `Redraw` and updates the model's `user_rotation` together with the body. A
// missing key is reported even when a position is given. The asset in "Loose" is refused because
// it is an array.
TEST(ApplyRotate, SetsAndRemovesTheMember) {
  LoadedDocument doc = document_from(kDocument);
  EXPECT_EQ(apply_ok(doc, DocumentEdit::Rotate{kOne, JsonValue(180)}), EditEffect{EditEffect::Redraw{}});
  EXPECT_EQ(doc.document.media_groups[0].assets[0].user_rotation, 180.0);
  // Without a value the member goes; applying that again succeeds and changes nothing.
  apply_ok(doc, DocumentEdit::Rotate{kOne, std::nullopt});
  const std::string once = body_text(doc);
  EXPECT_EQ(once.find("userRotation"), std::string::npos);
  apply_ok(doc, DocumentEdit::Rotate{kOne, std::nullopt});
  EXPECT_EQ(body_text(doc), once);
  expect_refused(doc, DocumentEdit::Rotate{AssetAddress{kCamera, key_address("A9", 4)}, JsonValue(90)},
                 "no asset named A9 in media group G in the body");
  expect_refused(doc, DocumentEdit::Rotate{AssetAddress{name_address("Loose", 1), name_address(std::nullopt)}, JsonValue(90)},
                 "mediaGroups[1].assets[0] is not a JSON object");
}

// With a shift, the effect is `OffsetsShifted`: the asset indexes in entry order ({2, 0} for A3
// then A1), the group index 0, and the shift 1.5. Without a shift it is `AssetTiming`, listing
// (group, asset) index pairs.
TEST(ApplyOffsets, EffectsAndMemberOrder) {
  LoadedDocument doc = document_from(kDocument);
  const auto effect = apply_ok(doc, DocumentEdit::AdjustOffset{
                                        1.5, {offset(key_address("A3"), JsonValue(4.5)), offset(key_address("A1"), JsonValue(6.5))}, kCamera});
  EXPECT_EQ(effect, EditEffect{(EditEffect::OffsetsShifted{{2, 0}, 0, 1.5})});
  const auto timing = apply_ok(doc, DocumentEdit::AdjustOffset{std::nullopt, {offset(name_address("two.jpg"), JsonValue(1))}, kCamera});
  EXPECT_EQ(timing, EditEffect{(EditEffect::AssetTiming{{{0, 1}}})});
  // A changed member keeps its place, a new one goes to the end.
  EXPECT_EQ(base::json::to_compact(doc.body.find("mediaGroups")->as_array()[0].find("assets")->as_array()[0]),
            R"({"key":"A1","name":"one.mp4","timeOffsetSeconds":6.5,"userRotation":90})");
  apply_ok(doc, DocumentEdit::TimeZone{{TimeZoneEntry{key_address("A1"), JsonValue("Europe/Oslo")}}, kCamera});
  EXPECT_EQ(base::json::to_compact(doc.body.find("mediaGroups")->as_array()[0].find("assets")->as_array()[0]),
            R"({"key":"A1","name":"one.mp4","timeOffsetSeconds":6.5,"userRotation":90,"fileTimeZone":"Europe/Oslo"})");
  EXPECT_EQ(doc.document.media_groups[0].assets[0].file_time_zone, "Europe/Oslo");
}

// The duplicate case names A1 once by key and once through an address that also carries a name and
// position; both resolve to assets[0]. The last message shows each new value is checked by
// re-reading the edited entity into the model.
TEST(ApplyOffsets, RefusalsChangeNothing) {
  LoadedDocument doc = document_from(kDocument);
  struct Case {
    DocumentEdit edit;
    const char* message;
  };
  const Case cases[] = {
      {DocumentEdit::AdjustOffset{std::nullopt, {}, kCamera}, "an edit on mediaGroups[0] names no assets to change"},
      {DocumentEdit::AdjustOffset{1.0, {offset(key_address("A1"), JsonValue(1)), offset(EntityAddress{"A1", "x", 7}, JsonValue(2))}, kCamera},
       "an edit on mediaGroups[0] names assets[0] twice"},
      {DocumentEdit::AdjustOffset{1.0, {offset(key_address("A1"), JsonValue(1))}, key_address("Nope", 3)},
       "no media group named Nope in the body"},
      // A group address that matches two groups reads like a missing one.
      {DocumentEdit::TimeZone{{TimeZoneEntry{key_address("A1"), JsonValue("UTC")}}, name_address(std::nullopt, 0)},
       "no media group named the keyless group \"\" at position 0 in the body"},
      {DocumentEdit::TimeZone{{TimeZoneEntry{key_address("A1"), JsonValue("UTC")}}, name_address("Other", 2)},
       "mediaGroups[2].assets is not an array in the body"},
      {DocumentEdit::TimeZone{{TimeZoneEntry{key_address("A1"), JsonValue("UTC")},
                               TimeZoneEntry{name_address("gone.mp4", 5), JsonValue("UTC")}},
                              kCamera},
       "no asset named the keyless asset \"gone.mp4\" at position 5 in mediaGroups[0]"},
      // The reader refuses the third value: the first two assets stay as they were too.
      {DocumentEdit::AdjustOffset{std::nullopt,
                                  {offset(key_address("A1"), JsonValue(1)), offset(name_address("two.jpg"), JsonValue(2)),
                                   offset(key_address("A3"), JsonValue("soon"))},
                                  kCamera},
       "re-deriving the edited entity: invalid type: string \"soon\", expected f64"},
  };
  for (const Case& c : cases) expect_refused(doc, c.edit, c.message);
}

// Removing the model's last asset leaves the body with three assets and the model with two. A3 is
// found in the body at index 2, so the edit is refused for the missing model entry.
TEST(ApplyOffsets, BodyAndModelDisagreeing) {
  LoadedDocument doc = document_from(kDocument);
  doc.document.media_groups[0].assets.pop_back();
  expect_refused(doc, DocumentEdit::AdjustOffset{std::nullopt, {offset(key_address("A3"), JsonValue(1))}, kCamera},
                 "no asset at mediaGroups[0].assets[2] in the model");
}

// `for_choice` sets the source type, start-or-end, start components and zone, appended in that
// order. An entry with all four unset removes every one of them.
TEST(ApplyTimeSource, WritesFourMembersInOrder) {
  LoadedDocument doc = document_from(kDocument);
  auto entry = TimeSourceEntry::for_choice(name_address("two.jpg"), SourceChoice{"EXIF", "Start"},
                                           json(R"({"year": 2024, "month": 0, "date": 2, "hour": 3, "minute": 4, "second": 5, "millisecond": 0})"),
                                           JsonValue("UTC"));
  EXPECT_EQ(apply_ok(doc, DocumentEdit::TimeSource{{entry}, kCamera}), EditEffect{(EditEffect::AssetTiming{{{0, 1}}})});
  EXPECT_EQ(base::json::to_compact(doc.body.find("mediaGroups")->as_array()[0].find("assets")->as_array()[1]),
            R"({"name":"two.jpg","preferredSourceType":"EXIF","startOrEnd":"Start","fileStartTimeComponents":{"year":2024,"month":0,"date":2,"hour":3,"minute":4,"second":5,"millisecond":0},"fileTimeZone":"UTC"})");
  apply_ok(doc, DocumentEdit::TimeSource{{TimeSourceEntry{name_address("two.jpg"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}}}, kCamera});
  EXPECT_EQ(base::json::to_compact(doc.body.find("mediaGroups")->as_array()[0].find("assets")->as_array()[1]),
            R"({"name":"two.jpg"})");
}

// A null value with the third flag set writes `"annotations": null`, empties the model's list and
// returns `Comments`. No value removes the member, and an array replaces the annotations of the
// boat at the given index.
TEST(ApplyComment, NullRemovalAndModelChecks) {
  LoadedDocument doc = document_from(kDocument);
  EXPECT_EQ(apply_ok(doc, DocumentEdit::Comment{JsonValue(), 0, true}), EditEffect{EditEffect::Comments{}});
  EXPECT_NE(body_text(doc).find(R"("key":"B1","annotations":null)"), std::string::npos);
  EXPECT_TRUE(doc.document.boats[0].annotations.empty());
  apply_ok(doc, DocumentEdit::Comment{std::nullopt, 0, false});
  EXPECT_NE(body_text(doc).find(R"({"key":"B1"})"), std::string::npos);
  apply_ok(doc, DocumentEdit::Comment{json(R"([{"key": "N2", "comment": "new"}])"), 1, false});
  EXPECT_EQ(doc.document.boats[1].annotations.at(0).comment, "new");

  expect_refused(doc, DocumentEdit::Comment{json("[1]"), 0, false},
                 "re-deriving the edited entity: invalid type: integer `1`, expected struct Annotation");
  // The body has a third boat the model lacks: the model's count decides.
  doc.body.find("boats")->as_array().push_back(json(R"({"key": "B3"})"));
  // The boat index is checked against the model before the body is examined.
  expect_refused(doc, DocumentEdit::Comment{JsonValue(), 2, false}, "no boats[2] in the model");
  LoadedDocument odd = document_from(R"({"boats": [{"key": "B1"}]})");
  odd.body.find("boats")->as_array()[0] = json("[\"B1\"]");
  // A boat in array form reads into the model, but the edit needs an object in the body.
  expect_refused(odd, DocumentEdit::Comment{JsonValue(), 0, false}, "boats[0] is not a JSON object in the body");
}

// Keyless groups are addressed by name and position, so a rename is refused if another keyless
// group would then share its name. Renaming to null collides with the third group, which has no
// name. Keyed groups are exempt.
TEST(ApplyRename, KeylessGroupsStayAddressable) {
  LoadedDocument doc = document_from(R"({"mediaGroups": [
      {"name": "One", "assets": []}, {"name": "Two", "assets": []}, {"assets": []},
      {"key": "K", "name": "Keyed", "assets": []}]})");
  expect_refused(doc, DocumentEdit::RenameGroup{name_address("One"), JsonValue("Two")},
                 "renaming the keyless mediaGroups[0] to the keyless group \"Two\" at position 0 would make it and "
                 "another keyless group unaddressable");
  expect_refused(doc, DocumentEdit::RenameGroup{name_address("One"), std::nullopt},
                 "renaming the keyless mediaGroups[0] to the keyless group \"\" at position 0 would make it and "
                 "another keyless group unaddressable");
  expect_refused(doc, DocumentEdit::RenameGroup{name_address("One"), JsonValue(3)},
                 "mediaGroups[0].name must be a string or null");
  // A keyed group may share a name.
  apply_ok(doc, DocumentEdit::RenameGroup{key_address("K"), JsonValue("One")});
  EXPECT_EQ(doc.document.media_groups[3].name, "One");
  // The keyed group does not make the keyless "One" ambiguous.
  EXPECT_EQ(apply_ok(doc, DocumentEdit::RenameGroup{name_address("One"), JsonValue("Uno")}),
            EditEffect{EditEffect::MediaStructure{}});
  // A null rename keeps the member and writes `"name": null`, and the model reads it as no name.
  apply_ok(doc, DocumentEdit::RenameGroup{key_address("K"), JsonValue()});
  EXPECT_EQ(doc.document.media_groups[3].name, std::nullopt);
  EXPECT_NE(body_text(doc).find(R"({"key":"K","name":null,"assets":[]})"), std::string::npos);
  doc.document.media_groups.pop_back();
  // With the model's fourth group gone, the body still has K at index 3, but the model check
  // refuses the rename.
  expect_refused(doc, DocumentEdit::RenameGroup{key_address("K"), JsonValue("x")}, "no mediaGroups[3] in the model");
}

// The comment label depends on the third member, the one that selects deletion.
TEST(EditLabels, PerKind) {
  EXPECT_EQ(edit_label(DocumentEdit::Rotate{}), "Rotate Media");
  EXPECT_EQ(edit_label(DocumentEdit::Comment{std::nullopt, 0, false}), "Add Comment");
  EXPECT_EQ(edit_label(DocumentEdit::Comment{std::nullopt, 0, true}), "Delete Comment");
  EXPECT_EQ(edit_label(DocumentEdit::RenameGroup{}), "Rename Media Group");
  EXPECT_EQ(edit_label(DocumentEdit::TimeZone{}), "Change Time Zone");
  EXPECT_EQ(DocumentEdit(DocumentEdit::RenameGroup{}).kind_number(), 10u);
}

}  // namespace
