#include "present/timeline/timeline_menus.h"

#include <gtest/gtest.h>

#include "present/comment_preview.h"

namespace present {
namespace {

constexpr double T0 = 1718453845;  // 2024-06-15T12:17:25Z

TimelineModel two_races() {
  TimelineModel m;
  m.zone = "UTC";
  m.data_span = {T0 - 7200, T0 + 7200};
  m.default_view = {T0 - 7000, T0 + 7000};
  m.races = {{"Race 1", {}, T0 - 3600, T0 - 1800}, {"Race 2", {}, T0, T0 + 1200}};
  return m;
}

TimelineEvent comment(std::string boat, std::optional<std::string> key, std::size_t boat_index, std::size_t index,
                      double time, std::string text = "note") {
  TimelineEvent e;
  e.text = std::move(text);
  e.source = CommentSource{std::move(boat), std::move(key)};
  e.boat_index = boat_index;
  e.annotation_index = index;
  e.time = time;
  return e;
}

TEST(TimelineZoomMenu, RowsTickTheCurrentPresetAndChoicesLockTheView) {
  const TimelineModel m = two_races();
  const ZoomPreset race2{ZoomPreset::Race{2}};
  const std::vector<ZoomMenuRow> rows = zoom_menu_rows(m, race2);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].label, "All Races");
  EXPECT_EQ(rows[1].label, "Race 1 @ 11:17");
  EXPECT_EQ(rows[2].label, "Race 2 @ 12:17");
  EXPECT_FALSE(rows[0].ticked);
  EXPECT_FALSE(rows[1].ticked);
  EXPECT_TRUE(rows[2].ticked);
  EXPECT_EQ(zoom_menu_rows(TimelineModel{}, ZoomPreset{ZoomPreset::AllRaces{}}).size(), 1u);

  TimelineState state;
  EXPECT_TRUE(apply_zoom_choice(state, m, race2));
  EXPECT_EQ(state.view, *m.race_zoom_range(2));
  EXPECT_TRUE(state.view_locked);
  state.view_locked = false;
  EXPECT_TRUE(apply_zoom_choice(state, m, ZoomPreset{ZoomPreset::AllRaces{}}));
  EXPECT_EQ(state.view, (TimelineView{m.data_span.lo, m.data_span.hi}));  // the data span, not the default view
  EXPECT_TRUE(state.view_locked);
  // Both the data span and the default view read as "All Races".
  EXPECT_EQ(m.zoom_preset_of(m.default_view.lo, m.default_view.hi), ZoomPreset{ZoomPreset::AllRaces{}});
  EXPECT_EQ(m.zoom_preset_of(m.data_span.lo, m.data_span.hi), ZoomPreset{ZoomPreset::AllRaces{}});
  state = {};
  EXPECT_FALSE(apply_zoom_choice(state, m, ZoomPreset{ZoomPreset::Race{3}}));
  EXPECT_FALSE(state.view_locked);
}

TEST(TimelineCommentMenu, NearestCommentWithinTheToleranceThatHasABoat) {
  std::vector<TimelineEvent> comments = {comment("b", "k1", 0, 0, 100), comment("b", "k2", 0, 1, 110),
                                         comment("b", "k3", 0, 2, 120)};
  TimelineEvent maneuver;
  maneuver.time = 200;
  maneuver.kind = TimelineEventKind::Tack;
  comments.push_back(maneuver);
  const struct {
    double time, tolerance;
    std::optional<std::string> key;
  } cases[] = {{104, 8, "k1"}, {105, 8, "k1"}, {106, 8, "k2"}, {130, 8, std::nullopt}, {128, 8, "k3"}};
  for (const auto& c : cases) {
    const auto found = nearest_timeline_event(comments, c.time, c.tolerance);
    EXPECT_EQ(found ? found->source->annotation_key : std::nullopt, c.key) << c.time;
  }
  EXPECT_FALSE(nearest_timeline_event(comments, 199, 8));  // nearest has no boat
}

TEST(TimelineCommentMenu, TheStoredCommentIsFoundAgainAfterARebuild) {
  const TimelineEvent keyed = comment("b", "k1", 0, 3, 100);
  const TimelineEvent unkeyed = comment("b", std::nullopt, 1, 0, 150, "plain");
  // Unchanged.
  EXPECT_EQ(find_timeline_event({keyed, unkeyed}, keyed), keyed);
  EXPECT_EQ(find_timeline_event({keyed, unkeyed}, unkeyed), unkeyed);
  // An earlier annotation was deleted: the indices moved, the key still names it.
  const TimelineEvent moved = comment("b", "k1", 0, 2, 100);
  EXPECT_EQ(find_timeline_event({moved}, keyed), moved);
  // Without a key: the same boat, time and text, only when unambiguous.
  const TimelineEvent shifted = comment("b", std::nullopt, 1, 4, 150, "plain");
  EXPECT_EQ(find_timeline_event({shifted}, unkeyed), shifted);
  EXPECT_FALSE(find_timeline_event({shifted, comment("b", std::nullopt, 1, 5, 150, "plain")}, unkeyed));
  // Deleted elsewhere.
  EXPECT_FALSE(find_timeline_event({comment("b", "k9", 0, 3, 100)}, keyed));
  EXPECT_FALSE(find_timeline_event({comment("other", "k1", 0, 3, 100)}, keyed));
}

TEST(TimelineCommentMenu, ARightClickOnTheTrackOpensTheMenuOnRelease) {
  TimelineModel m = two_races();
  m.comments = {comment("b", "k1", 0, 0, T0 + 100)};
  const TimelineGeometry g = timeline_geometry(0, 0, 400, 1, false);  // 296 pt for 296 s
  TimelineState state;
  state.view = {T0, T0 + 296};
  const float near_comment = g.track_left + 107;  // 7 pt from the comment
  EXPECT_FALSE(take_secondary_button(state, g, m, {{true, near_comment, 30, true}}));
  EXPECT_TRUE(state.pending_secondary);
  EXPECT_TRUE(take_secondary_button(state, g, m, {{false, near_comment + 20, 40, false}}));
  ASSERT_TRUE(state.comment_menu);
  EXPECT_NEAR(state.comment_menu->time, T0 + 107, 1e-4);  // the press's time and place
  EXPECT_FLOAT_EQ(state.comment_menu->x, near_comment);
  ASSERT_TRUE(state.comment_target);
  EXPECT_EQ(state.comment_target->source->annotation_key, "k1");
  EXPECT_FALSE(state.pending_secondary);

  // Far from every comment: a menu without a target.
  EXPECT_TRUE(take_secondary_button(state, g, m, {{true, g.track_left + 150, 30, true}, {false, 0, 0, false}}));
  EXPECT_FALSE(state.comment_target);
  // A press off the track (the clear button, another layer) opens nothing and forgets a pending one.
  const CommentMenuRequest before = *state.comment_menu;
  take_secondary_button(state, g, m, {{true, g.track_left + 10, 30, true}});
  EXPECT_FALSE(take_secondary_button(state, g, m, {{true, g.track_left + 10, 30, false}, {false, 0, 0, false}}));
  EXPECT_EQ(state.comment_menu, before);
}

TEST(TimelineCommentMenu, Labels) {
  TimelineModel m = two_races();
  EXPECT_EQ(add_comment_label(m, T0), "Add Comment at 12:17:25…");
  EXPECT_EQ(delete_comment_label("Nice tack"), "Delete Comment “Nice tack”");
  EXPECT_EQ(delete_comment_label(" \n\t "), "Delete Comment");
}

TEST(CommentPreview, OneSafeLine) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  hello\nworld\t ", "hello world"},
      {"a\u202Eb\u2066c\u200Fd", "abcd"},          // direction controls dropped
      {"x\u2028y\u0085z", "x y z"},                // separators and C1 controls become blanks
      {"two  blanks", "two  blanks"},              // runs are kept
      {"\xff" "ab", "\xEF\xBF\xBD" "ab"},          // invalid bytes as U+FFFD
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(comment_preview_text(c.in), c.out) << c.in;
  const std::string fifty(50, 'x');
  EXPECT_EQ(comment_preview_text(fifty), fifty);
  EXPECT_EQ(comment_preview_text(fifty + "y"), fifty + "…");
  std::string accents;
  for (int i = 0; i < 51; ++i) accents += "é";
  EXPECT_EQ(comment_preview_text(accents), accents.substr(0, 100) + "…");
}

// What follows the first 50 code points decides the "…" only by whether anything but blanks is
// left; blanks of any length before or after the words are trimmed.
TEST(CommentPreview, BlanksAroundTheHeadOfALongComment) {
  const std::string fifty(50, 'x');
  const std::string blanks(1 << 20, ' ');
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {blanks + "\n\u2028x" + blanks, "x"},
      {fifty + blanks, fifty},
      {fifty + blanks + "\u202Ey", fifty + "…"},
      {fifty + blanks + "\u202E", fifty},
      {std::string(48, 'x') + "     y", std::string(48, 'x') + "  …"},
      {std::string(48, 'x') + "\t\n", std::string(48, 'x')},
      {std::string(49, 'x') + "\xff\xfe", std::string(49, 'x') + "\xEF\xBF\xBD…"},
  };
  for (const auto& c : cases) EXPECT_EQ(comment_preview_text(c.in), c.out) << c.in.size();
}

}  // namespace
}  // namespace present
