/*
 * Exercises the builders that turn a structural request into a history entry with a redo and an
 * undo DocumentEdit. The requests cover adding, removing or renaming a media group, adding,
 * removing or moving assets, and adding or deleting a comment. A builder returns an empty optional
 * when it refuses the request, and the tests check both the refusals and the addresses and
 * positions stored in the undo. Several tests apply redo and then undo to a fixture document and
 * compare body_text with the text from before, so a round trip must restore the JSON byte for
 * byte.
 */
#include "datasource/edit/structure_builders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "datasource/edit/new_records.h"
#include "datasource/tests/edit/edit_fixture.h"

namespace {

using namespace datasource;
using namespace edit_test;
using base::json::JsonValue;

TEST(GroupBuilders, AddRemoveRename) {
  // Each of these is refused: an empty key, a missing key, and a group value that is not an
  // object.
  EXPECT_FALSE(edit_add_media_group(0, json(R"({"key": "", "assets": []})")));
  EXPECT_FALSE(edit_add_media_group(0, json(R"({"name": "x"})")));
  EXPECT_FALSE(edit_add_media_group(0, json(R"(["G"])")));
  // A name that is not a string is still accepted. The undo removes the group by key at the
  // position it was added (2), and its address carries no name.
  const auto add = edit_add_media_group(2, json(R"({"key": "G", "name": 4, "assets": []})"));
  ASSERT_TRUE(add);
  EXPECT_EQ(std::get<DocumentEdit::RemoveGroup>(add->undo.kind).group, (EntityAddress{"G", std::nullopt, 2}));

  // A group value that is not an object makes the removal refused.
  EXPECT_FALSE(edit_remove_media_group(key_address("G"), json("[]")));
  const auto remove = edit_remove_media_group(key_address("G", 3), json(R"({"key": "G"})"));
  ASSERT_TRUE(remove);
  // The undo puts the group back at the index held in the removed address, 3 here.
  EXPECT_EQ(std::get<DocumentEdit::AddGroup>(remove->undo.kind).position, 3u);

  // Renaming to the current name is refused, and so is a name made only of blanks, including the
  // ideographic space. A trailing blank counts as a change, and the name is stored untrimmed.
  EXPECT_FALSE(edit_rename_media_group(key_address("G"), JsonValue("Camera"), "Camera"));
  EXPECT_FALSE(edit_rename_media_group(key_address("G"), JsonValue("Camera"), " \u3000"));
  const auto blank = edit_rename_media_group(key_address("G"), JsonValue("Camera"), "Camera ");
  ASSERT_TRUE(blank);
  EXPECT_EQ(std::get<DocumentEdit::RenameGroup>(blank->redo.kind).name, JsonValue("Camera "));
  EXPECT_EQ(std::get<DocumentEdit::RenameGroup>(blank->undo.kind).group, key_address("G"));
}

// The group is found by name rather than key, so the undo has to look it up under the name the
// redo gave it, at the same index 1.
TEST(GroupBuilders, KeylessRenameUndoesByTheNewName) {
  LoadedDocument doc = document_from(R"({"mediaGroups": [{"key": "K", "assets": []}, {"name": "Old", "assets": []}]})");
  const std::string before = body_text(doc);
  const auto e = edit_rename_media_group(name_address("Old", 1), JsonValue("Old"), "New");
  ASSERT_TRUE(e);
  EXPECT_EQ(std::get<DocumentEdit::RenameGroup>(e->undo.kind).group, name_address("New", 1));
  apply_ok(doc, e->redo);
  apply_ok(doc, e->undo);
  EXPECT_EQ(body_text(doc), before);
  // A group without a name gets its "name" removed again by the undo.
  LoadedDocument unnamed = document_from(R"({"mediaGroups": [{"key": "K", "assets": []}]})");
  // A nullopt old name means the group had no "name" member, so the undo removes the member
  // instead of writing a null.
  const auto named = edit_rename_media_group(key_address("K"), std::nullopt, "Now");
  apply_ok(unnamed, named->redo);
  apply_ok(unnamed, named->undo);
  EXPECT_EQ(body_text(unnamed), R"({"mediaGroups":[{"key":"K","assets":[]}]})");
}

TEST(MediaBuilders, AddAndRemove) {
  const GroupAddress g = key_address("G");
  // An empty batch is refused, and one bad insert (an empty key here) refuses the whole batch.
  EXPECT_FALSE(edit_add_media({}));
  EXPECT_FALSE(edit_add_media({AssetInsert{g, json(R"({"key": "a"})"), 0}, AssetInsert{g, json(R"({"key": ""})"), 1}}));
  EXPECT_FALSE(edit_add_media({AssetInsert{g, json(R"({"name": "a"})"), 0}}));
  EXPECT_FALSE(edit_add_media({AssetInsert{g, json(R"(["a"])"), 0}}));
  // The undo removes the asset by key at its insert position 4. The name is left out of the
  // address.
  const auto add = edit_add_media({AssetInsert{g, json(R"({"key": "a", "name": 1})"), 4}});
  ASSERT_TRUE(add);
  EXPECT_EQ(std::get<DocumentEdit::RemoveMedia>(add->undo.kind).assets,
            (std::vector{AssetAddress{g, EntityAddress{"a", std::nullopt, 4}}}));

  EXPECT_FALSE(edit_remove_media({}));
  // The second removal has neither a key nor an object value, so the whole batch is refused.
  EXPECT_FALSE(edit_remove_media({AssetRemoval{AssetAddress{g, key_address("a", 0)}, json(R"({"key": "a"})")},
                                  AssetRemoval{AssetAddress{g, name_address(std::nullopt, 1)}, json("[1]")}}));
  // The removals are given at positions 3 and then 1. The undo sorts them so that re-inserting at
  // 1 happens before 3, which keeps both indices right. The redo keeps the given order, so "c"
  // comes first.
  const auto remove = edit_remove_media({AssetRemoval{AssetAddress{g, key_address("c", 3)}, json(R"({"key": "c"})")},
                                         AssetRemoval{AssetAddress{g, key_address("a", 1)}, json(R"({"key": "a"})")}});
  ASSERT_TRUE(remove);
  const auto& inserts = std::get<DocumentEdit::AddMedia>(remove->undo.kind).inserts;
  EXPECT_EQ(inserts[0].position, 1u);
  EXPECT_EQ(inserts[1].position, 3u);
  EXPECT_EQ(std::get<DocumentEdit::RemoveMedia>(remove->redo.kind).assets[0].asset.key, "c");
}

TEST(MoveBuilder, PositionsAndOrder) {
  const GroupAddress a = key_address("GA", 0), b = key_address("GB", 1);
  const auto e = edit_move_media({AssetAddress{a, key_address("x4", 4)}, AssetAddress{a, key_address("x2", 2)}},
                                 ExistingGroupDestination{b, 5});
  ASSERT_TRUE(e);
  const auto& redo = std::get<DocumentEdit::MoveMedia>(e->redo.kind);
  const auto& undo = std::get<DocumentEdit::MoveMedia>(e->undo.kind);
  // The redo places the moved assets next to each other from the destination position, in the
  // order given: x4 at 5, x2 at 6.
  EXPECT_EQ(redo.moves[0].position, 5u);
  EXPECT_EQ(redo.moves[1].position, 6u);
  EXPECT_EQ(redo.moves[1].destination, b);
  ASSERT_EQ(undo.moves.size(), 2u);
  // The undo runs in order of original position. x2, now at 6 in GB, goes back to 2 in GA first,
  // then x4 to 4. Inserting the lower index first keeps the higher one valid.
  EXPECT_EQ(undo.moves[0].position, 2u);
  EXPECT_EQ(undo.moves[0].asset, (AssetAddress{b, key_address("x2", 6)}));
  EXPECT_EQ(undo.moves[0].destination, a);
  EXPECT_EQ(undo.moves[1].position, 4u);
  // A destination that already exists needs no group created by the redo or discarded by the undo.
  EXPECT_FALSE(redo.create);
  EXPECT_FALSE(undo.discard);

  // Already in the destination (by key, whatever the name).
  EXPECT_FALSE(edit_move_media({AssetAddress{EntityAddress{"GB", "old", 9}, key_address("y")}}, ExistingGroupDestination{b, 0}));
  // If any selected asset is already in the destination, the whole move is refused.
  EXPECT_FALSE(edit_move_media({AssetAddress{a, key_address("x")}, AssetAddress{b, key_address("y")}}, ExistingGroupDestination{b, 0}));
  EXPECT_FALSE(edit_move_media({}, ExistingGroupDestination{b, 0}));
  // A new group value without a key is refused.
  EXPECT_FALSE(edit_move_media({AssetAddress{a, key_address("x")}}, NewGroupDestination{json(R"({"name": "n", "assets": []})"), 2}));
}

TEST(MoveBuilder, IntoANewGroupAndBack) {
  LoadedDocument doc = document_from(R"({"mediaGroups": [{"key": "GA", "assets": [{"key": "x"}, {"name": "y"}, {"key": "z"}]}]})");
  const std::string before = body_text(doc);
  const auto e = edit_move_media({AssetAddress{key_address("GA"), name_address("y", 1)}, AssetAddress{key_address("GA"), key_address("z", 2)}},
                                 NewGroupDestination{new_media_group_value("MediaGroup_n", "New"), 1});
  ASSERT_TRUE(e);
  // The undo moves the assets back and then discards the new group, found by key, name and index
  // 1.
  EXPECT_EQ(std::get<DocumentEdit::MoveMedia>(e->undo.kind).discard, (EntityAddress{"MediaGroup_n", "New", 1}));
  apply_ok(doc, e->redo);
  // The value from new_media_group_value adds "muted": true, and the moved assets keep their order
  // y, z.
  EXPECT_EQ(body_text(doc),
            R"({"mediaGroups":[{"key":"GA","assets":[{"key":"x"}]},{"key":"MediaGroup_n","name":"New","assets":[{"name":"y"},{"key":"z"}],"muted":true}]})");
  apply_ok(doc, e->undo);
  EXPECT_EQ(body_text(doc), before);
  // Redo must apply again after an undo, so the edits have to stay valid across repeated round
  // trips.
  apply_ok(doc, e->redo);
}

TEST(CommentBuilders, AddAndDelete) {
  // Refused: comment text of only blanks and newlines, a NaN timestamp, and existing annotations
  // that are neither absent nor null nor an array.
  EXPECT_FALSE(edit_add_comment(0, std::nullopt, "Annotation_1", 0, " \n "));
  EXPECT_FALSE(edit_add_comment(0, std::nullopt, "Annotation_1", std::nan(""), "x"));
  EXPECT_FALSE(edit_add_comment(0, JsonValue("x"), "Annotation_1", 0, "x"));
  LoadedDocument doc = document_from(R"({"boats": [{"key": "B0"}, {"key": "B1", "annotations": null}]})");
  const std::string before = body_text(doc);
  // The annotations member is null here. The timestamp 1714566896.789 seconds becomes the UTC
  // string 2024-05-01T12:34:56.789Z with milliseconds, and the text " Tack! " is kept untrimmed.
  const auto add = edit_add_comment(1, JsonValue(), "Annotation_1", 1714566896.789, " Tack! ");
  ASSERT_TRUE(add);
  apply_ok(doc, add->redo);
  EXPECT_EQ(base::json::to_compact(*doc.body.find("boats")->as_array()[1].find("annotations")),
            R"([{"key":"Annotation_1","type":"Comment","timestamp":"2024-05-01T12:34:56.789Z","comment":" Tack! "}])");
  // Both the JSON body and the parsed document model change.
  EXPECT_EQ(doc.document.boats[1].annotations.size(), 1u);
  EXPECT_EQ(edit_label(add->redo), "Add Comment");
  apply_ok(doc, add->undo);
  // The undo puts back the null annotations exactly.
  EXPECT_EQ(body_text(doc), before);

  const JsonValue three = json(R"([{"key": "1"}, {"key": "2"}, {"key": "3"}])");
  // Index 3 is past the three entries, and missing annotations give nothing to delete.
  EXPECT_FALSE(edit_delete_comment(0, three, 3));
  EXPECT_FALSE(edit_delete_comment(0, std::nullopt, 0));
  const auto del = edit_delete_comment(0, three, 1);
  ASSERT_TRUE(del);
  // The edit stores the whole annotations array before and after rather than an index. Deleting
  // index 1 drops key "2".
  EXPECT_EQ(std::get<DocumentEdit::Comment>(del->redo.kind).annotations, json(R"([{"key": "1"}, {"key": "3"}])"));
  EXPECT_EQ(std::get<DocumentEdit::Comment>(del->undo.kind).annotations, three);
  EXPECT_EQ(edit_label(del->redo), "Delete Comment");
  EXPECT_TRUE(std::get<DocumentEdit::Comment>(del->undo.kind).deletes);
}

}  // namespace
