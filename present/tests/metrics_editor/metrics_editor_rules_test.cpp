/*
 * Tests the pure rules behind the metrics editor: its size inside an available area, its title and
 * which list is on display, the name each metric row shows, the channel catalogue and search, how
 * edit requests change a MetricSet, and how the overlay scale controls map to and from the stored
 * OverlayScale setting. Each test calls one free function with fixed inputs and compares the
 * result. The request tests all start from edited_set, so every case begins from the same two
 * lists with auto_preset set.
 */
#include "present/metrics_editor/metrics_editor_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace present {
namespace {
namespace metrics_editor_rules_test {

// Builds one channel-backed metric per name, keeping the order given.
std::vector<Metric> metrics(std::initializer_list<const char*> names) {
  std::vector<Metric> out;
  for (const char* name : names) out.push_back(Metric::for_channel(name));
  return out;
}

// Four before-gun metrics and one after-gun metric let each case check that an edit touches only
// the chosen list, and the set flag shows whether a change cleared it.
MetricSet edited_set() {
  MetricSet set;
  set.auto_preset = true;
  set.before_gun = metrics({"a", "b", "c", "d"});
  set.after_gun = metrics({"x"});
  return set;
}

TEST(MetricsEditorSize, WidthFollowsTheAreaUpTo440) {
  // 300 gives 276 (24 less), 1000 stops at the 440 cap, and 10 would go below zero, so the width
  // floors at 1.
  EXPECT_EQ(metrics_editor_size(300, 600).width, 276.0f);
  EXPECT_EQ(metrics_editor_size(1000, 600).width, 440.0f);
  EXPECT_EQ(metrics_editor_size(10, 600).width, 1.0f);
  // A 624 area gives a 600 editor, whose list keeps all but 134 points of it.
  const MetricsEditorSize tall = metrics_editor_size(1000, 624);
  EXPECT_EQ(tall.height, 600.0f);
  EXPECT_EQ(tall.list_height, 600.0f - 134.0f);
  // A short area still leaves the list 48 points.
  EXPECT_EQ(metrics_editor_size(1000, 100).list_height, 48.0f);
  // A zero area still gives a height of 1.
  EXPECT_EQ(metrics_editor_size(1000, 0).height, 1.0f);
}

TEST(MetricsEditorTexts, TitleAndDisplayedFlag) {
  // List index 0 is the before-gun list and 1 the after-gun list.
  EXPECT_EQ(metrics_editor_title(0), "Before-gun metrics");
  EXPECT_EQ(metrics_editor_title(1), "After-gun metrics");
  // Before the gun the before-gun list shows; after it (or outside every race) the other.
  EXPECT_TRUE(edited_list_displayed(false, 0));
  EXPECT_FALSE(edited_list_displayed(false, 1));
  EXPECT_TRUE(edited_list_displayed(true, 1));
  EXPECT_FALSE(edited_list_displayed(true, 0));
}

TEST(MetricRowNames, FirstChannelElseLabel) {
  Metric labelled;
  labelled.label = "Custom";
  Metric both = Metric::for_channel("TWS");
  both.channels.push_back("tws");
  // A metric with channels shows its first channel ("TWS", not the later "tws"); one without
  // channels shows its label.
  EXPECT_EQ(metric_row_names({both, labelled}), (std::vector<std::string>{"TWS", "Custom"}));
}

TEST(MetricsEditorCatalogue, HiddenFormatsAreLeftOutInOrder) {
  // Lat, lon and ManeuverLossVMG are dropped whatever their case, and the rest keep their input
  // order.
  EXPECT_EQ(metrics_editor_catalogue({"TWS", "Lat", "SOG", "lon", "ManeuverLossVMG", "Heel"}),
            (std::vector<std::string>{"TWS", "SOG", "Heel"}));
}

TEST(MetricSearch, TrimmedLoweredContainsMatch) {
  const std::vector<std::string> catalogue = {"TWS", "SOG", "AvgTwd", "Heel", "ctw"};
  const auto names = [](const std::vector<MetricSearchRow>& rows) {
    std::vector<std::string> out;
    for (const MetricSearchRow& row : rows) out.push_back(row.label);
    return out;
  };
  // "  TW " is trimmed and lowered, then matched as a substring of each lowered name: TWS, AvgTwd
  // and ctw match, SOG and Heel do not.
  EXPECT_EQ(names(metric_search_rows(catalogue, "  TW ", {})),
            (std::vector<std::string>{"TWS", "AvgTwd", "ctw"}));
  // A query of only whitespace matches the whole catalogue, and names already in the list get "
  // (added)" appended to their label.
  EXPECT_EQ(names(metric_search_rows(catalogue, "\t\n", {"SOG"})),
            (std::vector<std::string>{"TWS", "SOG  (added)", "AvgTwd", "Heel", "ctw"}));
  // The row keeps the plain name apart from its label and flags it as added.
  const std::vector<MetricSearchRow> added = metric_search_rows(catalogue, "sog", {"SOG"});
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(added[0].added);
  EXPECT_EQ(added[0].name, "SOG");
  EXPECT_TRUE(metric_search_rows(catalogue, "zz", {}).empty());
}

TEST(ApplyMetricsEditorRequests, MovesTakeOutThenInsert) {
  struct Case {
    std::size_t from, to;
    std::vector<std::string> expected;
    bool changed;
  };
  // A move takes the item out, then inserts it at `to` in the shortened list: 0→2 leaves b c d,
  // and inserting a at 2 gives b c a d; 3→1 leaves a b c and gives a d b c. Equal indexes or an
  // index of 4 (past the end) change nothing.
  const Case cases[] = {
      {0, 2, {"b", "c", "a", "d"}, true},
      {3, 1, {"a", "d", "b", "c"}, true},
      {3, 0, {"d", "a", "b", "c"}, true},
      {2, 2, {"a", "b", "c", "d"}, false},
      {4, 0, {"a", "b", "c", "d"}, false},
      {0, 4, {"a", "b", "c", "d"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    MetricSet set = edited_set();
    MetricsEditorRequests requests;
    requests.reorder = {c.from, c.to};
    // List index 0 sends the reorder to before_gun; after_gun must stay {"x"}.
    EXPECT_EQ(apply_metrics_editor_requests(set, 0, false, requests), c.changed);
    EXPECT_EQ(metric_row_names(set.before_gun), c.expected);
    // Any change clears auto_preset; a refused move leaves it set.
    EXPECT_EQ(set.auto_preset, !c.changed);
    EXPECT_EQ(metric_row_names(set.after_gun), (std::vector<std::string>{"x"}));
  }
}

// 3→0 gives d a b c; 0→3 takes d out, leaving a b c, and appends it, which restores a b c d.
TEST(ApplyMetricsEditorRequests, MovingTheLastToTheTopAndBackRestoresTheOrder) {
  MetricSet set = edited_set();
  MetricsEditorRequests there;
  there.reorder = {3, 0};
  MetricsEditorRequests back;
  back.reorder = {0, 3};
  apply_metrics_editor_requests(set, 0, false, there);
  apply_metrics_editor_requests(set, 0, false, back);
  EXPECT_EQ(set.before_gun, edited_set().before_gun);
}

TEST(ApplyMetricsEditorRequests, AddsUnlessTheFirstChannelIsListedAndRemovesInRange) {
  Metric no_channel;
  no_channel.label = "Note";
  Metric second_choice = Metric::for_channel("x2");
  second_choice.channels.push_back("x");  // "x" only as a later choice: still added
  struct Case {
    const char* name;
    MetricEdit edit;
    std::vector<std::string> expected;
  };
  // An add is refused only when the new metric's first channel is already in the list. "x2" (first
  // channel x2) is added even though it also lists x. A removal past the end is ignored.
  const Case cases[] = {
      {"new", MetricAdd{Metric::for_channel("y")}, {"x", "y"}},
      {"duplicate", MetricAdd{Metric::for_channel("x")}, {"x"}},
      {"no channels", MetricAdd{no_channel}, {"x", "Note"}},
      {"later choice", MetricAdd{second_choice}, {"x", "x2"}},
      {"remove", MetricRemove{0}, {}},
      {"remove out of range", MetricRemove{1}, {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MetricSet set = edited_set();
    MetricsEditorRequests requests;
    requests.edit = c.edit;
    // Index 1 targets after_gun. before_gun must come out equal to the fixture.
    const bool changed = apply_metrics_editor_requests(set, 1, true, requests);
    EXPECT_EQ(metric_row_names(set.after_gun), c.expected);
    // A change is reported exactly when the list no longer reads {"x"}.
    EXPECT_EQ(changed, c.expected != std::vector<std::string>{"x"});
    EXPECT_EQ(set.auto_preset, !changed);
    EXPECT_EQ(set.before_gun, edited_set().before_gun);
  }
  // A metric without channels is appended every time.
  MetricSet set = edited_set();
  MetricsEditorRequests twice;
  twice.edit = MetricAdd{no_channel};
  apply_metrics_editor_requests(set, 1, false, twice);
  apply_metrics_editor_requests(set, 1, false, twice);
  // The list starts with x, and both channel-less adds are kept, giving 3.
  EXPECT_EQ(set.after_gun.size(), 3u);
}

TEST(ApplyMetricsEditorRequests, ResetGivesThePresetOfThePanesKind) {
  MetricsEditorRequests reset;
  reset.reset_to_preset = true;
  MetricSet chart = edited_set();
  chart.auto_preset = false;
  // Reset reports a change and replaces the whole set, both lists included. These two calls differ
  // in both list index and flag, yielding default_chart and default_pane respectively.
  EXPECT_TRUE(apply_metrics_editor_requests(chart, 0, true, reset));
  EXPECT_EQ(chart, MetricSet::default_chart());
  MetricSet overlay = edited_set();
  EXPECT_TRUE(apply_metrics_editor_requests(overlay, 1, false, reset));
  EXPECT_EQ(overlay, MetricSet::default_pane());
  // Nothing asked: nothing changes.
  MetricSet untouched = edited_set();
  // Empty requests return false and leave the set equal to the fixture, auto_preset included.
  EXPECT_FALSE(apply_metrics_editor_requests(untouched, 0, false, {}));
  EXPECT_EQ(untouched, edited_set());
}

TEST(OverlayControls, ChooseFromTheControls) {
  // With the match box on, the slider value is ignored and the choice is automatic. With it off,
  // the slider value becomes a fixed scale.
  EXPECT_EQ(overlay_choice({true, 0.5f}), OverlayScale::automatic());
  EXPECT_EQ(overlay_choice({false, 0.5f}), OverlayScale::fixed(0.5f));
}

TEST(OverlayControls, FollowASettingChangedElsewhere) {
  // A fixed setting turns the box off and moves the slider to its factor. An automatic setting
  // turns the box on but keeps the slider where it was.
  EXPECT_EQ(controls_following_setting({true, 1.0f}, OverlayScale::fixed(1.5f)), (OverlayControls{false, 1.5f}));
  EXPECT_EQ(controls_following_setting({false, 0.5f}, OverlayScale::automatic()), (OverlayControls{true, 0.5f}));
}

TEST(ScrollAreaHeight, ContentWhileItFitsElseTheBoundButNeverBelow64) {
  // The content height is used while it stays below the bound, otherwise the bound is used. A
  // bound under 64 is raised to 64 (500 over 48 gives 64), content of 50 stays 50, and negative
  // content gives 0.
  EXPECT_EQ(scroll_area_height(30, 200), 30.0f);
  EXPECT_EQ(scroll_area_height(150, 200), 150.0f);
  EXPECT_EQ(scroll_area_height(500, 200), 200.0f);
  EXPECT_EQ(scroll_area_height(500, 48), 64.0f);
  EXPECT_EQ(scroll_area_height(50, 48), 50.0f);
  EXPECT_EQ(scroll_area_height(-3, 48), 0.0f);
}

TEST(SnapOverlayFactor, MultiplesOfAStepInsideTheRange) {
  // Factors snap to the nearest 0.05 (1.02→1.0, 1.03→1.05) inside 0.25..2.0. NaN gives 1.0.
  EXPECT_FLOAT_EQ(snap_overlay_factor(1.02f), 1.0f);
  EXPECT_FLOAT_EQ(snap_overlay_factor(1.03f), 1.05f);
  EXPECT_FLOAT_EQ(snap_overlay_factor(0.1f), 0.25f);
  EXPECT_FLOAT_EQ(snap_overlay_factor(7.0f), 2.0f);
  EXPECT_FLOAT_EQ(snap_overlay_factor(std::nanf("")), 1.0f);
}

TEST(OverlayScaleToQueue, OnlyTheUsersChangeThatDiffersFromTheSetting) {
  const OverlayScale automatic = OverlayScale::automatic();
  struct Case {
    const char* name;
    OverlayControls before, after;
    OverlayScale setting;
    std::optional<OverlayScale> expected;
  };
  // Something is queued only when the controls changed between before and after and their choice
  // differs from the setting. Switching the box off at 1.0 queues fixed(1.0), because the setting
  // was automatic.
  const Case cases[] = {
      {"match switched off at 1.0", {true, 1.0f}, {false, 1.0f}, automatic, OverlayScale::fixed(1.0f)},
      {"slider moved", {false, 1.0f}, {false, 1.25f}, OverlayScale::fixed(1.0f), OverlayScale::fixed(1.25f)},
      {"match switched on", {false, 0.5f}, {true, 0.5f}, OverlayScale::fixed(0.5f), automatic},
      // An editor left alone queues nothing, even when the setting was changed elsewhere.
      {"untouched, setting differs", {false, 1.0f}, {false, 1.0f}, OverlayScale::fixed(1.5f), std::nullopt},
      {"untouched, automatic", {true, 1.0f}, {true, 1.0f}, OverlayScale::fixed(0.5f), std::nullopt},
      // Choosing what the setting already is queues nothing.
      {"same as the setting", {false, 1.0f}, {false, 0.75f}, OverlayScale::fixed(0.75f), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(overlay_scale_to_queue(c.before, c.after, c.setting), c.expected);
  }
}

}  // namespace metrics_editor_rules_test
}  // namespace
}  // namespace present
