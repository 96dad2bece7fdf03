/*
 * Tests `document_edit_still_resolves`, which decides whether a recorded edit's group and asset
 * addresses still find their targets, and `edit_targets` and `field_edit_targets`, which list the
 * addresses an edit names. The table builds variants of one small document and pairs each with an
 * edit and the expected answer. The variants edit only the body and never the typed model, and the
 * answers follow those body changes.
 */
#include "datasource/edit/edit_validity.h"

#include <gtest/gtest.h>

#include "datasource/tests/edit/edit_fixture.h"

namespace {
namespace edit_validity_test {

using namespace datasource;
using namespace edit_test;

// "Twin" and "Solo" are keyless groups at positions 1 and 2, addressed by name. GN is the last
// group and starts empty: it receives a0 in the moved variant and is dropped in `without_new`.
constexpr const char* kDocument = R"({"mediaGroups": [
    {"key": "GA", "assets": [{"key": "a0"}, {"name": "loose"}]},
    {"name": "Twin", "assets": []},
    {"name": "Solo", "assets": [{"key": "s0"}]},
    {"key": "GN", "assets": []}]})";

const GroupAddress kA = key_address("GA");

TEST(EditValidity, Table) {
  const LoadedDocument doc = document_from(kDocument);
  // Adding a second keyless "Solo" makes name-based addresses to "Solo" ambiguous, so they stop
  // resolving.
  LoadedDocument twins = doc;  // a second keyless "Solo" makes the first unaddressable
  twins.body.find("mediaGroups")->as_array().push_back(json(R"({"name": "Solo", "assets": []})"));
  LoadedDocument no_groups = document_from(R"({"boats": []})");
  LoadedDocument renamed = doc;  // "Twin" was renamed since the edits were recorded
  *renamed.body.find("mediaGroups")->as_array()[1].find("name") = base::json::JsonValue("Pair");
  LoadedDocument without_new = doc;
  without_new.body.find("mediaGroups")->as_array().pop_back();
  LoadedDocument moved = doc;  // after a move of a0 into the group it created
  {
    auto& groups = moved.body.find("mediaGroups")->as_array();
    auto& from = groups[0].find("assets")->as_array();
    groups[3].find("assets")->as_array().push_back(from[0]);
    from.erase(from.begin());
  }
  LoadedDocument shuffled = doc;  // the asset only changed its index
  auto& assets = shuffled.body.find("mediaGroups")->as_array()[0].find("assets")->as_array();
  std::swap(assets[0], assets[1]);

  // The address carries position 0, but a key is matched wherever the asset sits, so the shuffled
  // variant still resolves.
  const DocumentEdit remove_a0 = DocumentEdit::RemoveMedia{{AssetAddress{kA, key_address("a0", 0)}}};
  const DocumentEdit remove_gone = DocumentEdit::RemoveMedia{{AssetAddress{kA, key_address("a7", 0)}}};
  const DocumentEdit rename_twin = DocumentEdit::RenameGroup{name_address("Twin", 1), base::json::JsonValue("x")};
  const DocumentEdit add_to_solo = DocumentEdit::AddMedia{{AssetInsert{name_address("Solo", 2), json("{}"), 0}}};
  const DocumentEdit add_to_gone = DocumentEdit::AddMedia{{AssetInsert{key_address("GZ"), json("{}"), 0}}};
  // Moves a0 from GN back to GA and names GN as the group the original move created. It resolves
  // only when a0 is in GN and GN still exists.
  const DocumentEdit undo_created_move = DocumentEdit::MoveMedia{
      {MoveEntry{AssetAddress{key_address("GN", 3), key_address("a0")}, kA, 0}}, key_address("GN", 3), std::nullopt};
  // GQ does not exist, but this move carries the JSON for the group it creates, so it resolves.
  // `existing_move` lacks that JSON and does not.
  const DocumentEdit create_move = DocumentEdit::MoveMedia{
      {MoveEntry{AssetAddress{kA, key_address("a0")}, key_address("GQ", 4), 0}}, std::nullopt, json(R"({"key": "GQ", "assets": []})")};
  const DocumentEdit existing_move = DocumentEdit::MoveMedia{
      {MoveEntry{AssetAddress{kA, key_address("a0")}, key_address("GQ", 4), 0}}, std::nullopt, std::nullopt};
  const DocumentEdit offsets = DocumentEdit::AdjustOffset{1.0, {OffsetEntry{name_address("loose"), std::nullopt}}, kA};
  const DocumentEdit offsets_gone = DocumentEdit::AdjustOffset{1.0, {OffsetEntry{name_address("lost"), std::nullopt}}, kA};
  const DocumentEdit zone_solo = DocumentEdit::TimeZone{{TimeZoneEntry{key_address("s0"), std::nullopt}}, name_address("Solo")};
  const DocumentEdit rotate = DocumentEdit::Rotate{AssetAddress{kA, name_address("loose")}, std::nullopt};
  // Comments and added groups name no group or asset, so they resolve even with no media groups;
  // the indexes 9 and 99 are not checked here.
  const DocumentEdit comment = DocumentEdit::Comment{std::nullopt, 9, false};
  const DocumentEdit add_group = DocumentEdit::AddGroup{json("{}"), 99};
  const DocumentEdit remove_group = DocumentEdit::RemoveGroup{key_address("GN")};

  struct Case {
    const char* what;
    const LoadedDocument& doc;
    const DocumentEdit& edit;
    bool resolves;
  };
  const Case cases[] = {
      {"removal of a present asset", doc, remove_a0, true},
      {"removal of an asset no longer there", doc, remove_gone, false},
      {"removal of an asset that moved within its group", shuffled, remove_a0, true},
      {"rename of a keyless group", doc, rename_twin, true},
      {"rename of a keyless group renamed since", renamed, rename_twin, false},
      {"insert into a group", doc, add_to_solo, true},
      {"insert into a removed group", doc, add_to_gone, false},
      {"insert into a group that now shares its name", twins, add_to_solo, false},
      {"undo of a created group's move", moved, undo_created_move, true},
      {"undo of a created group's move whose asset is not there", doc, undo_created_move, false},
      {"undo of a created group's move once the group is gone", without_new, undo_created_move, false},
      {"move into a group it creates", doc, create_move, true},
      {"move into a missing group", doc, existing_move, false},
      {"offset entries", doc, offsets, true},
      {"offset entry of a missing asset", doc, offsets_gone, false},
      {"zone entries of an ambiguous group", twins, zone_solo, false},
      {"rotation", doc, rotate, true},
      {"comment", doc, comment, true},
      {"add group", doc, add_group, true},
      {"remove group", doc, remove_group, true},
      {"remove group once gone", without_new, remove_group, false},
      {"no media groups: comment", no_groups, comment, true},
      {"no media groups: add group", no_groups, add_group, true},
      {"no media groups: removal", no_groups, remove_a0, false},
      {"no media groups: rename", no_groups, rename_twin, false},
      {"no media groups: offsets", no_groups, offsets, false},
      {"no media groups: rotation", no_groups, rotate, false},
      {"no media groups: insert", no_groups, add_to_solo, false},
      {"no media groups: move", no_groups, undo_created_move, false},
  };
  for (const Case& c : cases) EXPECT_EQ(document_edit_still_resolves(c.doc, c.edit), c.resolves) << c.what;
}

// The move names three groups: the first entry's destination GB comes first and the created-group
// address GA comes last. It also names one asset per entry. Only field edits such as `TimeSource`
// give `field_edit_targets`, with the single group and its asset entries.
TEST(EditValidity, TargetsByKind) {
  const DocumentEdit move = DocumentEdit::MoveMedia{
      {MoveEntry{AssetAddress{kA, key_address("a0")}, key_address("GB"), 0},
       MoveEntry{AssetAddress{kA, key_address("a1")}, key_address("GB"), 1}},
      key_address("GA"), std::nullopt};
  const EditTargets t = edit_targets(move);
  ASSERT_EQ(t.groups.size(), 3u);
  EXPECT_EQ(t.groups[0].get().key, "GB");
  EXPECT_EQ(t.groups[2].get().key, "GA");
  ASSERT_EQ(t.assets.size(), 2u);
  EXPECT_EQ(t.assets[1].get().asset.key, "a1");
  EXPECT_FALSE(field_edit_targets(move));
  const DocumentEdit time_source = DocumentEdit::TimeSource{
      {TimeSourceEntry{key_address("a0"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}}}, kA};
  const auto field = field_edit_targets(time_source);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->group.get().key, "GA");
  EXPECT_EQ(field->assets.size(), 1u);
  // A field edit with no entries names no assets.
  EXPECT_TRUE(edit_targets(DocumentEdit::TimeSource{{}, kA}).assets.empty());
}

}  // namespace edit_validity_test
}  // namespace
