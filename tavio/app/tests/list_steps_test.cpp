/*
 * Checks the row builders of list_steps. Media group rows take a label from the name, else the
 * key, else a 1-based position number, and a flag looked up through each group's key in a key
 * list, where the first matching pair wins. Maneuver labels pair a kind with an event time
 * formatted in the timeline's zone. Pane paint rows number repeated pane names and count only
 * paint samples no more than one second older than the time given.
 */
#include "tavio/app/core/list_steps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavio {
namespace {
namespace list_steps_test {

// A group with the given optional key and name and a number of default assets; the rows only read
// the asset count.
datasource::MediaGroup group(std::optional<std::string> key, std::optional<std::string> name, std::size_t assets) {
  datasource::MediaGroup g;
  g.key = std::move(key);
  g.name = std::move(name);
  g.assets.resize(assets);
  return g;
}

TEST(ListStepsTest, UnnamedGroupsAreNumberedAndKeyedGroupsShowTheirKey) {
  const std::vector<datasource::MediaGroup> groups{group(std::nullopt, std::nullopt, 2),
                                                   group(std::nullopt, std::nullopt, 0),
                                                   group(std::nullopt, std::nullopt, 1)};
  // With no key list no row gets a flag. Labels number keyless groups from 1 by position,
  // including the one with no assets.
  const auto rows = media_group_rows<bool>(groups, {});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].label, "Group 1");
  EXPECT_EQ(rows[1].label, "Group 2");
  EXPECT_EQ(rows[2].label, "Group 3");
  EXPECT_EQ(rows[0].asset_count, 2u);
  EXPECT_EQ(rows[0].key, std::nullopt);
  EXPECT_EQ(rows[2].flag, std::nullopt);

  const auto keyed = media_group_rows<bool>({group("bow", std::nullopt, 1)}, {{"bow", true}});
  EXPECT_EQ(keyed[0].label, "bow");
  EXPECT_EQ(keyed[0].key, "bow");
  EXPECT_EQ(keyed[0].flag, true);
}

TEST(ListStepsTest, FlagsFollowTheDocumentKeyListFirstPairWins) {
  const std::vector<datasource::MediaGroup> groups{group(std::nullopt, "Drone", 1), group("bow", "Bow", 3)};
  const std::vector<std::string> keys = present::media_group_keys(groups);
  // The pair for "bow" with 7 wins over the later 9. The unkeyed group is matched through the key
  // media_group_keys generated for it.
  const std::vector<std::pair<std::string, int>> flags{{"bow", 7}, {keys[0], 4}, {"bow", 9}};
  const auto rows = media_group_rows<int>(groups, flags);
  EXPECT_EQ(rows[0].flag, 4);  // by its generated key
  EXPECT_EQ(rows[0].name, "Drone");
  EXPECT_EQ(rows[0].label, "Drone");
  EXPECT_EQ(rows[1].flag, 7);
  // A position beyond the key list has no flag.
  EXPECT_EQ(media_group_rows_step<int>(groups[1], 5, keys, flags).flag, std::nullopt);
}

TEST(ListStepsTest, ManeuverLabelsInTheEventZone) {
  present::TimelineModel timeline;
  timeline.zone = "Europe/Berlin";
  present::TimelineEvent gybe;
  gybe.kind = present::TimelineEventKind::Gybe;
  gybe.time = 1718453100;  // 2024-06-15 12:05 UTC, 14:05 in Berlin
  EXPECT_EQ(maneuver_clip_labels_step(timeline, gybe), "Gybe 14:05");
  present::TimelineEvent tack = gybe;
  tack.kind = present::TimelineEventKind::Tack;
  timeline.zone = "Not/AZone";
  // An unknown zone name still formats the time, reading 12:05 rather than the 14:05 of the named
  // zone.
  EXPECT_EQ(maneuver_clip_labels_step(timeline, tack), "Tack 12:05");
  tack.kind = present::TimelineEventKind::Comment;  // any other kind reads "Tack"
  // A NaN time leaves the time part empty but keeps the kind and its trailing space.
  tack.time = std::nan("");
  EXPECT_EQ(maneuver_clip_labels_step(timeline, tack), "Tack ");
}

TEST(ListStepsTest, PanePaintNamesCountTheirLabelsAndOldPaintsDoNotCount) {
  present::PaintHistory history;
  // Each sample pairs a recording time with a paint duration. The worst duration is the largest
  // among samples at or after 10.0 - 1: here 0.010 of 0.004, 0.010 and 0.002.
  history[1].samples = {{9.2, 0.004}, {9.8, 0.010}, {9.9, 0.002}};
  history[2].samples = {{8.5, 0.030}};  // older than the record's window of one second
  history[3].samples = {{7.0, 0.5}, {9.0, 0.001}};
  // The two Map panes get numbered names, while the single Chart and Empty keep theirs.
  const auto rows = pane_paint_rows({{1, "Chart"}, {2, "Map"}, {3, "Map"}, {4, "Empty"}}, history, 10.0);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].name, "Chart");
  EXPECT_TRUE(rows[0].painted);
  EXPECT_DOUBLE_EQ(rows[0].worst_paint_secs, 0.010);
  EXPECT_EQ(rows[1].name, "Map 1");
  EXPECT_FALSE(rows[1].painted);
  EXPECT_EQ(rows[2].name, "Map 2");
  EXPECT_TRUE(rows[2].painted);
  EXPECT_DOUBLE_EQ(rows[2].worst_paint_secs, 0.001);  // exactly one second old still counts
  EXPECT_EQ(rows[3].name, "Empty");
  EXPECT_FALSE(rows[3].painted);  // no record at all
}

}  // namespace list_steps_test
}  // namespace
}  // namespace tavio
