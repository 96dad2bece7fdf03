// Inserting and removing assets and groups, and moving assets between groups.

#include <gtest/gtest.h>

#include "datasource/edit/apply_edit.h"
#include "datasource/tests/edit/edit_fixture.h"

namespace {
namespace list_edits_test {

using namespace datasource;
using namespace edit_test;
using base::json::JsonValue;

// Fixture body: GA holds keyed a0 and a1 and a keyless asset named loose at position 2, GB holds
// keyed b0, and the keyless group C at index 2 holds no assets.
constexpr const char* kDocument = R"({"mediaGroups": [
    {"key": "GA", "name": "A", "assets": [{"key": "a0"}, {"key": "a1"}, {"name": "loose"}]},
    {"key": "GB", "name": "B", "assets": [{"key": "b0"}]},
    {"name": "C", "assets": []}]})";

// Addresses of the three fixture groups. C has no key, so it can only be found by its name.
const GroupAddress kA = key_address("GA");
const GroupAddress kB = key_address("GB", 1);
const GroupAddress kC = name_address("C", 2);

// Returns the compact JSON text of group g's assets array in the body. It dereferences both find
// results without checking them, so the group and its assets member must exist.
std::string assets_of(const LoadedDocument& doc, size_t g) {
  return base::json::to_compact(*doc.body.find("mediaGroups")->as_array()[g].find("assets"));
}

// Each insert's position counts against the list as the edit's earlier inserts left it. c0 at 0
// fills the empty C, c1 at 1 follows it, and a9 at 3 appends after GA's three assets.
TEST(AssetSetEdit, InsertsAgainstTheGrowingList) {
  LoadedDocument doc = document_from(kDocument);
  apply_ok(doc, DocumentEdit::AddMedia{{AssetInsert{kC, json(R"({"key": "c0"})"), 0},
                                        AssetInsert{kC, json(R"({"key": "c1"})"), 1},
                                        AssetInsert{kA, json(R"({"key": "a9"})"), 3}}});
  EXPECT_EQ(assets_of(doc, 2), R"([{"key":"c0"},{"key":"c1"}])");
  EXPECT_EQ(assets_of(doc, 0), R"([{"key":"a0"},{"key":"a1"},{"name":"loose"},{"key":"a9"}])");
  // A keyed asset may carry a name a keyless one has.
  apply_ok(doc, DocumentEdit::AddMedia{{AssetInsert{kA, json(R"({"key": "x", "name": "loose"})"), 0}}});
}

// Each case's message is the refusal text expect_refused checks. An insert at position 2 into C
// fails because the first insert left only one entry there. A second asset keyed a1, or a second
// keyless loose, would leave both unaddressable. A string offset fails when the inserted entity is
// re-derived. Naming a1 twice in one removal finds nothing the second time.
TEST(AssetSetEdit, Refusals) {
  LoadedDocument doc = document_from(kDocument);
  struct Case {
    DocumentEdit edit;
    const char* message;
  };
  const Case cases[] = {
      {DocumentEdit::AddMedia{}, "an asset-set edit that names no assets"},
      {DocumentEdit::RemoveMedia{}, "an asset-set edit that names no assets"},
      {DocumentEdit::AddMedia{{AssetInsert{key_address("GZ", 4), json("{}"), 0}}}, "no media group named GZ in the body"},
      {DocumentEdit::AddMedia{{AssetInsert{kC, json(R"({"key": "c0"})"), 0}, AssetInsert{kC, json(R"({"key": "c1"})"), 2}}},
       "mediaGroups[2].assets has 1 entries with this edit's earlier inserts already in it, and the edit names position 2"},
      {DocumentEdit::AddMedia{{AssetInsert{kA, json(R"({"key": "a1", "name": "again"})"), 1}}},
       "mediaGroups[0] already has an asset named a1 — inserting a second would make both unaddressable"},
      {DocumentEdit::AddMedia{{AssetInsert{kA, json(R"({"name": "loose"})"), 0}}},
       "mediaGroups[0] already has an asset named the keyless asset \"loose\" at position 0 — inserting a second would "
       "make both unaddressable"},
      {DocumentEdit::AddMedia{{AssetInsert{kA, json(R"({"key": "n", "timeOffsetSeconds": "x"})"), 0}}},
       "re-deriving the edited entity: invalid type: string \"x\", expected f64"},
      {DocumentEdit::RemoveMedia{{AssetAddress{kA, key_address("a1")}, AssetAddress{kA, key_address("a1", 1)}}},
       "no asset named a1 in mediaGroups[0] — an edit that names one asset twice has nothing to remove the second time"},
      {DocumentEdit::RemoveMedia{{AssetAddress{kA, key_address("a0")}, AssetAddress{kB, name_address("gone", 3)}}},
       "no asset named the keyless asset \"gone\" at position 3 in media group GB in the body"},
  };
  for (const Case& c : cases) expect_refused(doc, c.edit, c.message);

  // The named group's asset counts must agree between body and model.
  doc.document.media_groups[1].assets.clear();
  // With the model's GB assets cleared, the body still holds one asset there, and an insert naming
  // GB is refused on that count mismatch.
  expect_refused(doc, DocumentEdit::AddMedia{{AssetInsert{kB, json(R"({"key": "b1"})"), 0}}},
                 "mediaGroups[1] has 1 assets in the body and 0 in the model");
}

// Removals run in entry order, each resolved against the list the earlier ones left. Loose and a0
// leave GA, leaving a1 alone, and b0 leaves GB empty.
TEST(AssetSetEdit, RemovesInEntryOrder) {
  LoadedDocument doc = document_from(kDocument);
  apply_ok(doc, DocumentEdit::RemoveMedia{{AssetAddress{kA, name_address("loose", 2)}, AssetAddress{kA, key_address("a0")},
                                           AssetAddress{kB, key_address("b0")}}});
  EXPECT_EQ(assets_of(doc, 0), R"([{"key":"a1"}])");
  EXPECT_EQ(assets_of(doc, 1), "[]");
}

TEST(GroupSetEdit, InsertAndRemove) {
  LoadedDocument doc = document_from(kDocument);
  // At the count it appends; one beyond is refused.
  apply_ok(doc, DocumentEdit::AddGroup{json(R"({"key": "GD", "assets": []})"), 3});
  expect_refused(doc, DocumentEdit::AddGroup{json(R"({"key": "GE"})"), 5},
                 "mediaGroups has 4 entries and the edit names position 5");
  expect_refused(doc, DocumentEdit::AddGroup{json(R"({"name": "C"})"), 0},
                 "mediaGroups already has a group named the keyless group \"C\" at position 0 — inserting a second "
                 "would make both unaddressable");
  expect_refused(doc, DocumentEdit::AddGroup{json(R"({"key": "GE", "muted": 1})"), 0},
                 "re-deriving the edited entity: invalid type: integer `1`, expected a boolean");
  // A group that still holds assets goes with them.
  apply_ok(doc, DocumentEdit::RemoveGroup{kA});
  // Removing GA moved GB to index 0, leaving three groups.
  EXPECT_EQ(doc.document.media_groups.size(), 3u);
  EXPECT_EQ(doc.document.media_groups[0].key, "GB");
  expect_refused(doc, DocumentEdit::RemoveGroup{kA}, "no media group named GA in the body");

  // A body with more groups than the model.
  doc.body.find("mediaGroups")->as_array().push_back(json(R"({"key": "GX", "assets": []})"));
  // Group inserts, group removals and moves compare the total group counts of body and model. The
  // body-only group GX therefore blocks each of them, even a removal that names GX itself.
  expect_refused(doc, DocumentEdit::AddGroup{json(R"({"key": "GY"})"), 0}, "the body has 4 media groups and the model has 3");
  expect_refused(doc, DocumentEdit::RemoveGroup{key_address("GX")}, "the body has 4 media groups and the model has 3");
  expect_refused(doc, DocumentEdit::MoveMedia{{MoveEntry{AssetAddress{kB, key_address("b0")}, kC, 0}}, std::nullopt, std::nullopt},
                 "the body has 4 media groups and the model has 3");
  // Asset-set edits compare only the named groups' asset counts.
  EXPECT_TRUE(apply_document_edit(doc, DocumentEdit::AddMedia{{AssetInsert{kB, json(R"({"key": "b1"})"), 1}}}).ok());

  // A body with no mediaGroups member refuses a group insert with the not-an-array message.
  LoadedDocument none = document_from("{}");
  expect_refused(none, DocumentEdit::AddGroup{json(R"({"key": "G"})"), 0}, "mediaGroups is not an array in the body");
}

// Destination positions count the move's earlier arrivals. a1 goes to the front of GB, and loose
// then lands at 2, after a1 and b0. The keyless loose is named without a position.
TEST(MoveEdit, MovesAndPositions) {
  LoadedDocument doc = document_from(kDocument);
  apply_ok(doc, DocumentEdit::MoveMedia{{MoveEntry{AssetAddress{kA, key_address("a1")}, kB, 0},
                                          MoveEntry{AssetAddress{kA, name_address("loose")}, kB, 2}},
                                         std::nullopt, std::nullopt});
  EXPECT_EQ(assets_of(doc, 0), R"([{"key":"a0"}])");
  EXPECT_EQ(assets_of(doc, 1), R"([{"key":"a1"},{"key":"b0"},{"name":"loose"}])");
}

// A move may create its destination. The given GN value becomes group 3, and a0 moves into it.
TEST(MoveEdit, CreateAndDiscard) {
  LoadedDocument doc = document_from(kDocument);
  const std::string before = body_text(doc);
  const JsonValue created = json(R"({"key": "GN", "name": "New", "assets": [], "muted": true})");
  apply_ok(doc, DocumentEdit::MoveMedia{{MoveEntry{AssetAddress{kA, key_address("a0")}, key_address("GN", 3), 0}},
                                         std::nullopt, created});
  EXPECT_EQ(assets_of(doc, 3), R"([{"key":"a0"}])");
  // The undo takes it back and removes the emptied group from the end.
  const DocumentEdit undo = DocumentEdit::MoveMedia{{MoveEntry{AssetAddress{key_address("GN", 3), key_address("a0")}, kA, 0}},
                                                    key_address("GN", 3), std::nullopt};
  // Copy taken before the undo, so the refused case below starts from GN holding a0.
  LoadedDocument grown = doc;
  apply_ok(doc, undo);
  // Comparing the serialized text checks that the undo restores the exact order and form of the
  // body.
  EXPECT_EQ(body_text(doc), before);

  // Another asset arrived in the created group meanwhile: the undo is refused.
  apply_ok(grown, DocumentEdit::AddMedia{{AssetInsert{key_address("GN"), json(R"({"key": "z"})"), 1}}});
  // After a0 leaves, GN would still hold z, so the discard is refused.
  expect_refused(grown, undo, "mediaGroups[3] still holds 1 assets and a move does not delete files");
}

// Each case breaks one rule of moves. A move may not both create and discard a group. A created
// group needs an empty assets array and a key not yet used, and it must be the only destination. A
// source and destination with the same key clash even under another name. Groups and assets must
// resolve, and positions count earlier arrivals. A discarded group must be emptied by the move
// itself.
TEST(MoveEdit, Refusals) {
  LoadedDocument doc = document_from(kDocument);
  const auto move = [](AssetAddress a, GroupAddress d, size_t p) { return MoveEntry{std::move(a), std::move(d), p}; };
  const JsonValue created = json(R"({"key": "GN", "assets": []})");
  struct Case {
    DocumentEdit edit;
    const char* message;
  };
  const Case cases[] = {
      {DocumentEdit::MoveMedia{}, "a move that names no assets"},
      {DocumentEdit::MoveMedia{{move({kA, key_address("a0")}, kB, 0)}, kC, created},
       "a move creates a media group or discards one, and this op does both"},
      {DocumentEdit::MoveMedia{{move({kA, key_address("a0")}, key_address("GN"), 0)}, std::nullopt,
                               json(R"({"key": "GN", "assets": [{"key": "q"}]})")},
       "a move can only create a media group whose `assets` is an empty array"},
      {DocumentEdit::MoveMedia{{move({kA, key_address("a0")}, key_address("GN"), 0)}, std::nullopt, json(R"({"key": "GN"})")},
       "a move can only create a media group whose `assets` is an empty array"},
      {DocumentEdit::MoveMedia{{move({kA, key_address("a0")}, key_address("GB"), 0)}, std::nullopt, json(R"({"key": "GB", "assets": []})")},
       "mediaGroups already has a group named GB — a move that created a second could never be undone"},
      {DocumentEdit::MoveMedia{{move({kA, key_address("a0")}, kB, 0)}, std::nullopt, created},
       "a move that creates mediaGroups[3] names mediaGroups[1] as a destination, and a created group is the only "
       "destination such a move may have"},
      {DocumentEdit::MoveMedia{{move({kB, key_address("b0")}, EntityAddress{"GB", "other", 0}, 0)}, std::nullopt, std::nullopt},
       "mediaGroups[1] is both the source and the destination of a move, which would take the asset out of the list "
       "it is being put into"},
      {DocumentEdit::MoveMedia{{move({key_address("GQ", 8), key_address("a0")}, kB, 0)}, std::nullopt, std::nullopt},
       "no media group named GQ in the body"},
      {DocumentEdit::MoveMedia{{move({kA, key_address("a0")}, name_address("D", 6), 0)}, std::nullopt, std::nullopt},
       "no media group named the keyless group \"D\" at position 6 in the body"},
      {DocumentEdit::MoveMedia{{move({kA, key_address("a0")}, kB, 0), move({kA, key_address("a0")}, kB, 1)}, std::nullopt, std::nullopt},
       "no asset named a0 in mediaGroups[0] — a move that names one asset twice has nothing to move the second time"},
      {DocumentEdit::MoveMedia{{move({kA, key_address("a0")}, kB, 2)}, std::nullopt, std::nullopt},
       "mediaGroups[1].assets has 1 entries with this move's earlier arrivals already in it, and the move names position 2"},
      {DocumentEdit::MoveMedia{{move({kA, key_address("a0")}, kC, 0), move({kB, key_address("b0")}, kC, 1)}, kA, std::nullopt},
       "a move names mediaGroups[0] to be discarded and does not take every asset it moves out of it, so it is not "
       "the inverse of a move that made that group"},
      {DocumentEdit::MoveMedia{{move({kA, key_address("a0")}, kC, 0)}, kA, std::nullopt},
       "mediaGroups[0] still holds 2 assets and a move does not delete files"},
  };
  for (const Case& c : cases) expect_refused(doc, c.edit, c.message);

  // GA and GB each hold a keyless asset named same, and GC has no assets member.
  LoadedDocument twin = document_from(R"({"mediaGroups": [
      {"key": "GA", "assets": [{"name": "same"}]}, {"key": "GB", "assets": [{"name": "same"}]}, {"key": "GC"}]})");
  // Moving GA's same into GB would leave two keyless assets there that no address could tell
  // apart.
  expect_refused(twin, DocumentEdit::MoveMedia{{move({kA, name_address("same")}, kB, 0)}, std::nullopt, std::nullopt},
                 "mediaGroups[1] already has an asset named the keyless asset \"same\" at position 0 — moving a second "
                 "one in would make both unaddressable");
  // The destination must already have an assets array; the move does not create one.
  expect_refused(twin, DocumentEdit::MoveMedia{{move({kA, name_address("same")}, key_address("GC"), 0)}, std::nullopt, std::nullopt},
                 "mediaGroups[2].assets is not an array in the body");
}

}  // namespace list_edits_test
}  // namespace
