/*
 * Checks how a media window's target (an optional key and name) picks the group it shows, how a
 * window is found for a group, and how a group's assets become table rows and labels. A target
 * resolves to a single group. A key decides when the target has one; a keyless target must match
 * the name of exactly one keyless group. A target that does not resolve falls back to the first
 * group, and an empty group list gives no position at all.
 */
#include "tavio/app/core/media_targets.h"

#include <gtest/gtest.h>

#include "tavio/app/core/media_table_rows.h"

namespace tavio {
namespace {

// Builds a group with only its key and name set; its asset list stays empty.
datasource::MediaGroup group(std::optional<std::string> key, std::optional<std::string> name) {
  datasource::MediaGroup g;
  g.key = std::move(key);
  g.name = std::move(name);
  return g;
}

TEST(MediaTargets, TargetsResolveUniquelyElseTheFirstGroupShows) {
  // Five groups: keyed "k1", two keyless groups both named "Twin", one with neither key nor name,
  // and keyed "k5" without a name.
  const std::vector<datasource::MediaGroup> groups = {group("k1", "Bow"), group(std::nullopt, "Twin"),
                                                      group(std::nullopt, "Twin"), group(std::nullopt, std::nullopt),
                                                      group("k5", std::nullopt)};
  EXPECT_EQ(shown_group_position(groups, MediaWindowTarget{"k5", std::nullopt}), 4u);
  // A target with neither key nor name matches the one group that also has neither, at position 3.
  EXPECT_EQ(shown_group_position(groups, MediaWindowTarget{std::nullopt, std::nullopt}), 3u);
  // Two keyless groups share the name: the target does not resolve, the first group shows.
  EXPECT_EQ(shown_group_position(groups, MediaWindowTarget{std::nullopt, "Twin"}), 0u);
  // The key decides: "gone" names no group, so the target falls back to position 0, even though
  // "Bow" is the first group's name.
  EXPECT_EQ(shown_group_position(groups, MediaWindowTarget{"gone", "Bow"}), 0u);
  EXPECT_EQ(shown_group_position(groups, std::nullopt), 0u);
  // With no groups there is nothing to fall back to, so the result is empty rather than 0.
  EXPECT_FALSE(shown_group_position({}, MediaWindowTarget{"k1", "Bow"}));

  // The first and last targets copy the group's key and name as stored, an absent name included.
  EXPECT_EQ(first_group_target(groups), (MediaWindowTarget{"k1", "Bow"}));
  EXPECT_EQ(last_group_target(groups), (MediaWindowTarget{"k5", std::nullopt}));
  EXPECT_FALSE(first_group_target({}));
  // The keyless "Twin" exists although two groups carry it; "k2" names no group, so the matching
  // name does not help.
  EXPECT_TRUE(group_exists(groups, {std::nullopt, "Twin"}));
  EXPECT_FALSE(group_exists(groups, {"k2", "Twin"}));

  // A matching key wins over a different remembered name.
  EXPECT_TRUE(shows_group(MediaWindowTarget{"k1", "Old name"}, {"k1", "Bow"}));
  EXPECT_TRUE(shows_group(MediaWindowTarget{std::nullopt, "Twin"}, {std::nullopt, "Twin"}));
  // A target with a key never matches a keyless group, even one with the same name.
  EXPECT_FALSE(shows_group(MediaWindowTarget{"k9", "Twin"}, {std::nullopt, "Twin"}));
  // No target matches no group here, although shown_group_position places a missing target at the
  // first group.
  EXPECT_FALSE(shows_group(std::nullopt, {"k1", "Bow"}));
}

TEST(MediaTargets, AWindowForAGroupPrefersItsOwnTargetOverTheFallback) {
  const std::vector<datasource::MediaGroup> groups = {group("a", "A"), group("b", "B")};
  // Window 0 shows the first group by falling back (its target went away); window 1 names it.
  const std::vector<std::optional<MediaWindowTarget>> windows = {MediaWindowTarget{"gone", std::nullopt},
                                                                 MediaWindowTarget{"a", "A"}};
  // Both windows end up on group "a": window 0 through the fallback, window 1 by naming it, and
  // the one that names it is chosen.
  EXPECT_EQ(find_media_window_for_group(groups, windows, {"a", "A"}), 1u);
  // With only the falling-back window, that window is still found for "a".
  EXPECT_EQ(find_media_window_for_group(groups, {windows[0]}, {"a", "A"}), 0u);
  // No window shows "b", so none is returned.
  EXPECT_FALSE(find_media_window_for_group(groups, windows, {"b", "B"}));
  // A request that does not resolve stands for the first group.
  EXPECT_EQ(find_media_window_for_group(groups, windows, {"nope", std::nullopt}), 1u);
  // With no groups nothing resolves and nothing falls back, so no window is found.
  EXPECT_FALSE(find_media_window_for_group({}, windows, {"a", "A"}));
}

TEST(MediaTableRows, RowsCarryTheStoredNamesInTheirReferences) {
  datasource::MediaGroup g = group("grp", "Cam");
  datasource::Asset unnamed;
  unnamed.key = "k1";
  unnamed.kind = "Video";
  datasource::Asset named;
  named.name = "b.mp4";
  named.kind = "Image";
  g.assets = {unnamed, named};
  // Rows are built from the group, the path "/nonexistent", an empty list and no selection.
  const std::vector<MediaTableRow> rows = build_media_table_rows(g, "/nonexistent", {}, std::nullopt);
  ASSERT_EQ(rows.size(), 2u);
  // An asset without a name shows "?", while its reference keeps only its key.
  EXPECT_EQ(rows[0].row.name, "?");
  EXPECT_EQ(rows[0].file, (MediaFileReference{{"grp", "Cam"}, "k1", std::nullopt}));
  // Each reference carries the group's key and name plus whichever of the asset's key and name is
  // set.
  EXPECT_EQ(rows[1].file, (MediaFileReference{{"grp", "Cam"}, std::nullopt, "b.mp4"}));
  EXPECT_EQ(collect_media_rows(rows)[1].kind, present::MediaRowKind::Image);
  // A group without a name is labelled by its 1-based position, so the second group is "Group 2".
  EXPECT_EQ(media_group_labels({g, group(std::nullopt, std::nullopt)}), (std::vector<std::string>{"Cam", "Group 2"}));
}

}  // namespace
}  // namespace tavio
