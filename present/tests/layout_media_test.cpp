/*
 * Checks the Layout factories and the media bookkeeping built on them. default_for_media builds a
 * starting layout from group keys, and single_pane and or_map_when_all_empty produce one-pane
 * layouts. drop_missing_media and restore_media empty panes when their media group disappears and
 * refill them when it returns. The pane-to-key records a drop reports are the map that
 * restore_media takes, and in the cases shown restore_media leaves that map empty.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "present/layout/layout.h"
#include "present/tests/layout_test_support.h"

namespace present {
namespace {

using namespace testing_support;

struct DefaultCase {
  std::vector<std::string> keys;
  Layout want;
};

TEST(LayoutDefaultForMedia, OneTwoAndManyGroups) {
  // With two or more groups the split takes id 0 and the panes take ids 1 and 2, so next_id is 3.
  const Layout side_by_side =
      layout_of(split(0, SplitDir::H, 0.5f, media_pane(1, "g1"), media_pane(2, "g2")), 3);
  const std::vector<DefaultCase> cases = {
      {{}, layout_of(pane(0), 1)},
      {{"g1"}, layout_of(media_pane(0, "g1"), 1)},
      {{"g1", "g2"}, side_by_side},
      {{"g1", "g2", "g3"}, side_by_side},  // further groups are not shown
  };
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(c.keys.size());
    Layout layout = Layout::default_for_media(c.keys);
    EXPECT_EQ(layout, c.want);
    // Every pane a factory makes carries the default pane metric set, whatever its content.
    for (const PaneEntry& entry : layout.leaves()) {
      EXPECT_EQ(layout.leaf(entry.pane)->metrics, MetricSet::default_pane());
    }
  }
}

TEST(LayoutSinglePane, AnyContentWithPaneDefaults) {
  Layout chart = Layout::single_pane(PaneKind::Chart);
  EXPECT_EQ(chart.next_id, 1u);
  EXPECT_EQ(chart.leaves(), (std::vector<PaneEntry>{{0, PaneKind::Chart}}));
  EXPECT_EQ(chart.leaf(0)->metrics, MetricSet::default_pane());  // not the chart set
  EXPECT_EQ(Layout::single_pane(PaneContent::media("k")), layout_of(media_pane(0, "k"), 1));
}

TEST(LayoutOrMapWhenAllEmpty, OnlyAllEmptyLayoutsBecomeAMap) {
  // Only a layout whose every pane is Empty is replaced, and it becomes a single Map pane with id
  // 0 and next_id 1. A media pane or a Comments pane keeps the layout as it was.
  const Layout map = layout_of(pane(0, PaneKind::Map), 1);
  const Layout media_and_empty = layout_of(split(1, SplitDir::H, 0.3f, media_pane(0, "g"), pane(2)), 3);
  EXPECT_EQ(Layout::or_map_when_all_empty(media_and_empty), media_and_empty);
  EXPECT_EQ(Layout::or_map_when_all_empty(Layout{}), map);
  EXPECT_EQ(Layout::or_map_when_all_empty(layout_of(split(1, SplitDir::V, 0.3f, pane(0), pane(2)), 3)), map);
  const Layout comments = Layout::single_pane(PaneKind::Comments);
  EXPECT_EQ(Layout::or_map_when_all_empty(comments), comments);
}

TEST(LayoutDropMissingMedia, EmptiesPanesOfGoneGroupsAndReportsThemInTreeOrder) {
  Layout layout = layout_of(
      split(1, SplitDir::H, 0.5f, split(3, SplitDir::V, 0.5f, media_pane(0, "gone"), media_pane(4, "kept")),
            split(5, SplitDir::V, 0.5f, media_pane(2, "also-gone"), pane(6, PaneKind::Map))),
      7);
  // Pane 2 turns off auto_preset and clears after_gun so its metrics differ from the defaults.
  // They must come through the drop unchanged.
  PaneState* fixed = layout.leaf(2);
  fixed->metrics.auto_preset = false;
  fixed->metrics.after_gun.clear();
  const MetricSet fixed_metrics = fixed->metrics;

  // "kept" is present, while "gone" and "also-gone" are not, because "GONE" differs in case. Pane
  // 6 holds a Map rather than media, so it is never reported.
  std::vector<DroppedMedia> dropped = layout.drop_missing_media({"kept", "GONE"});  // keys compare exactly
  EXPECT_EQ(dropped, (std::vector<DroppedMedia>{{0, "gone"}, {2, "also-gone"}}));
  EXPECT_EQ(layout.content_of(0), PaneContent(PaneKind::Empty));
  EXPECT_EQ(layout.content_of(2), PaneContent(PaneKind::Empty));
  EXPECT_EQ(layout.content_of(4), PaneContent::media("kept"));
  EXPECT_EQ(layout.leaf(2)->metrics, fixed_metrics);
  // A second pass reports nothing because the dropped panes are already Empty and no longer hold a
  // key.
  EXPECT_TRUE(layout.drop_missing_media({"kept"}).empty());
}

TEST(LayoutDropMissingMedia, NoGroupsLeftEmptiesEveryMediaPane) {
  Layout layout = Layout::default_for_media({"a", "b"});
  EXPECT_EQ(layout.drop_missing_media({}).size(), 2u);
  // Both media panes of the default two-group layout become Empty, and their ids 1 and 2 stay in
  // place.
  EXPECT_EQ(layout.leaves(), (std::vector<PaneEntry>{{1, PaneKind::Empty}, {2, PaneKind::Empty}}));
}

TEST(LayoutRestoreMedia, RestoresOnlyEmptyPanesWhoseGroupIsBack) {
  Layout layout = layout_of(split(1, SplitDir::H, 0.5f, split(3, SplitDir::V, 0.5f, pane(0), pane(4)),
                                  split(5, SplitDir::V, 0.5f, pane(2), pane(6))),
                            7);
  ASSERT_TRUE(layout.set_content(4, PaneKind::Map));  // the user chose something else meanwhile
  ASSERT_TRUE(layout.set_content(6, PaneKind::Chart));
  // The entries cover each outcome. Pane 0 is empty and its group is back, so it is restored. The
  // group for 2 is still missing. Pane 4 now holds a Map, and pane 6 holds a Chart even though its
  // group "other" is available. Id 9 names no pane.
  std::map<std::uint64_t, std::string> remembered = {
      {0, "back"}, {2, "still-missing"}, {4, "back"}, {6, "other"}, {9, "back"}};
  // The call returns true because at least one pane was filled. Every entry is consumed, including
  // those that were not applied.
  EXPECT_TRUE(layout.restore_media(remembered, {"back", "other"}));
  EXPECT_TRUE(remembered.empty());
  EXPECT_EQ(layout.leaves(), (std::vector<PaneEntry>{{0, PaneContent::media("back")},
                                                     {4, PaneKind::Map},
                                                     {2, PaneKind::Empty},
                                                     {6, PaneKind::Chart}}));

  remembered = {{2, "back"}};
  // With no groups available nothing is restored and the call returns false, yet the entry is
  // still removed from the map.
  EXPECT_FALSE(layout.restore_media(remembered, {}));
  EXPECT_TRUE(remembered.empty());
  EXPECT_EQ(layout.content_of(2), PaneContent(PaneKind::Empty));
}

TEST(LayoutRestoreMedia, UndoesADrop) {
  const Layout before = Layout::default_for_media({"a", "b"});
  Layout layout = before;
  std::map<std::uint64_t, std::string> remembered;
  // Recording each dropped pane's key and then restoring with all groups available gives back a
  // layout equal to the one before the drop.
  for (const DroppedMedia& d : layout.drop_missing_media({"a"})) remembered[d.pane] = d.key;
  EXPECT_EQ(layout.content_of(2), PaneContent(PaneKind::Empty));
  EXPECT_TRUE(layout.restore_media(remembered, {"a", "b"}));
  EXPECT_EQ(layout, before);
}

}  // namespace
}  // namespace present
