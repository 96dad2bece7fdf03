// The comments pane over the sample race, drawn headless and driven by synthetic pointer and
// keyboard input; highlights read back from the rendered pixels.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "present/comments/comment_rows.h"
#include "present/comments/comments_pane_layout.h"
#include "present/layout/geometry.h"
#include "present/panes/pane_frame.h"
#include "present/tests/layout_test_support.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/panes/comments/primary_boat.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/pane_area_driver.h"

namespace tavio {
namespace {

using namespace present::testing_support;
using present::PaneKind;
using testing::actions_of;
using testing::PaneAreaDriver;
using testing::Rgb8;

// The row colours are exact: the current row uses kCurrentRow, a hovered row that is not current
// uses kHoveredRow, and any other row shows kBodyFill.
constexpr present::Rect kArea{0, 0, 800, 400};
constexpr Rgb8 kBodyFill{16, 20, 26};
constexpr Rgb8 kCurrentRow{30, 52, 62};
constexpr Rgb8 kHoveredRow{26, 32, 40};
constexpr const char* kCleanStart = "Clean start at the pin end";
constexpr const char* kStartedLate = "Started late, second row";

class CommentsPaneTest : public ::testing::Test {
 protected:
  // Defaults to a single comments pane. The closing pass draws once, so traced items and control
  // places exist before a test queries them.
  void open(present::Layout layout = layout_of(pane(0, PaneKind::Comments), 1)) {
    driver_ = std::make_unique<PaneAreaDriver>("comments-pane", std::move(layout));
    d().set_area(kArea);
    d().pass();
  }
  PaneAreaDriver& d() { return *driver_; }
  // A live reference into the open document. Tests edit annotations through it, and the edits show
  // on the next pass.
  std::vector<datasource::Boat>& boats() { return d().app().document->model.analysis.document->document.boats; }
  // Matches by exact text against the rows built from the boats. On a miss it records a failure
  // and returns a default row, so the test goes on.
  present::CommentRow row_of(const std::string& text) {
    for (const present::CommentRow& row : present::collect_comment_rows(boats())) {
      if (row.text == text) return row;
    }
    ADD_FAILURE() << "no comment " << text;
    return {};
  }
  // As with row_of, a missing label fails the test but still yields an empty TracedItem.
  TracedItem item(const std::string& label) {
    const auto found = d().item(label);
    if (!found) ADD_FAILURE() << "no control " << label;
    return found.value_or(TracedItem{});
  }
  // A point of the row left of its bin and right of its card: only the highlight is there.
  Rgb8 row_ground(const std::string& text) {
    // The point is 20 pixels left of the row's right edge and one below its top, past the card and
    // short of the bin.
    const TracedItem row = item("comment-row:" + text);
    return d().pixel(static_cast<int>(row.max.x) - 20, static_cast<int>(row.min.y) + 1);
  }
  // Reads the rect that the last pass noted under this name in the GUI context.
  std::optional<ControlRect> control(const char* name) { return control_place(d().window().gui->context(), name); }
  void type(const std::string& text) { d().pass({platform::TextTyped{text}}); }
  // Ctrl+Return pressed and released; the actions of its passes.
  std::vector<Action> ctrl_return() {
    std::vector<Action> all;
    for (std::vector<Action> more :
         {d().pass({platform::ModifiersSet{KMOD_LCTRL}, platform::KeyChanged{SDL_SCANCODE_RETURN, true, KMOD_LCTRL}}),
          d().pass({platform::KeyChanged{SDL_SCANCODE_RETURN, false, KMOD_LCTRL}, platform::ModifiersSet{0}}),
          d().pass()}) {
      all.insert(all.end(), more.begin(), more.end());
    }
    return all;
  }

  std::unique_ptr<PaneAreaDriver> driver_;
};

TEST_F(CommentsPaneTest, TheCommentAtThePlayheadIsHighlightedAlsoWhileHovered) {
  open();
  // Seeking half a second past the comment's time makes it the current comment.
  seek_playback(d().app(), row_of(kCleanStart).time + 0.5);
  d().pass();
  d().capture();
  EXPECT_EQ(row_ground(kCleanStart), kCurrentRow);
  EXPECT_EQ(row_ground(kStartedLate), kBodyFill);

  const TracedItem current = item(std::string("comment-row:") + kCleanStart);
  // Hovering the current row must not change its colour, because the current highlight wins over
  // the hover.
  d().move(current.min.x + 30, current.min.y + 4);
  d().capture();
  EXPECT_EQ(row_ground(kCleanStart), kCurrentRow);
  const TracedItem other = item(std::string("comment-row:") + kStartedLate);
  d().move(other.min.x + 30, other.min.y + 4);
  d().capture();
  // Another row takes the hover colour while the current row keeps its own.
  EXPECT_EQ(row_ground(kStartedLate), kHoveredRow);
  EXPECT_EQ(row_ground(kCleanStart), kCurrentRow);
}

TEST_F(CommentsPaneTest, ARowClickSeeksAndTheBinDeletesWithoutSeeking) {
  open();
  const present::CommentRow late = row_of(kStartedLate);
  // A click on the row body yields exactly one SeekTo, to the comment's time, and no
  // DeleteComment.
  const std::vector<Action> row_click = d().click_item(std::string("comment-row:") + kStartedLate);
  const auto seeks = actions_of<action::SeekTo>(row_click);
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].time, late.time);
  EXPECT_TRUE(actions_of<action::DeleteComment>(row_click).empty());

  const TracedItem bin = item(std::string("comment-bin:") + kStartedLate);
  // The pointer is moved to the bin's centre and a pass is run, so the tooltip is drawn before it
  // is checked.
  d().move((bin.min.x + bin.max.x) / 2, (bin.min.y + bin.max.y) / 2);
  d().pass();
  EXPECT_TRUE(d().hover_shown("Delete this comment"));
  const std::vector<Action> bin_click = d().click_item(std::string("comment-bin:") + kStartedLate);
  EXPECT_TRUE(actions_of<action::SeekTo>(bin_click).empty());
  const auto deletes = actions_of<action::DeleteComment>(bin_click);
  ASSERT_EQ(deletes.size(), 1u);
  // The delete action carries every identifying field of the row: boat key, text, key, boat index,
  // annotation index and time.
  EXPECT_EQ(deletes[0].boat, late.boat_key);
  EXPECT_EQ(deletes[0].text, late.text);
  EXPECT_EQ(deletes[0].key, late.key);
  EXPECT_EQ(deletes[0].boat_index, late.boat_index);
  EXPECT_EQ(deletes[0].index, late.index);
  EXPECT_EQ(deletes[0].time, late.time);
}

TEST_F(CommentsPaneTest, BinGlyphShowsOnlyWhileTheRowIsHovered) {
  open();
  const TracedItem bin = item(std::string("comment-bin:") + kStartedLate);
  // Counts bin pixels whose red exceeds 100. The body fill's red is 16, so the count stays 0 while
  // the glyph is hidden.
  const auto bin_pixels_not_fill = [&] {
    d().capture();
    int count = 0;
    for (int y = static_cast<int>(bin.min.y); y < static_cast<int>(bin.max.y); ++y) {
      for (int x = static_cast<int>(bin.min.x); x < static_cast<int>(bin.max.x); ++x) {
        const Rgb8 p = d().pixel(x, y);
        count += (p.r > 100) ? 1 : 0;
      }
    }
    return count;
  };
  EXPECT_EQ(bin_pixels_not_fill(), 0);
  const TracedItem row = item(std::string("comment-row:") + kStartedLate);
  d().move(row.min.x + 30, row.min.y + 4);
  EXPECT_GT(bin_pixels_not_fill(), 5);
}

TEST_F(CommentsPaneTest, CardsNameTheirBoatsOnlyWhenTheListMixesBoats) {
  open();
  const std::string label = std::string("comment-row:") + kCleanStart;
  // Three boats have comments: the card starts with its boat's name line.
  const float mixed = item(label).max.y - item(label).min.y;
  const std::size_t own = row_of(kCleanStart).boat_index;
  for (std::size_t b = 0; b < boats().size(); ++b) {
    // Keeping only the owning boat's annotations makes the list single-boat, and the next pass
    // lays the card out without its name line.
    if (b != own) boats()[b].annotations.clear();
  }
  d().pass();
  const float single = item(label).max.y - item(label).min.y;
  EXPECT_GT(mixed, single);
}

TEST_F(CommentsPaneTest, AnnotationsOtherThanCommentsHaveNoBin) {
  open();
  const present::CommentRow late = row_of(kStartedLate);
  // The row stays listed once its type is no longer a comment, but it loses its bin. A real
  // comment keeps its bin.
  boats()[late.boat_index].annotations[late.index].type = "Note";
  d().pass();
  EXPECT_TRUE(d().item(std::string("comment-row:") + kStartedLate).has_value());
  EXPECT_FALSE(d().item(std::string("comment-bin:") + kStartedLate).has_value());
  EXPECT_TRUE(d().item(std::string("comment-bin:") + kCleanStart).has_value());
}

TEST_F(CommentsPaneTest, WithoutCommentsTheListSaysSoAboveTheEntry) {
  open();
  for (datasource::Boat& boat : boats()) boat.annotations.clear();
  d().pass();
  d().capture();
  const std::vector<std::string> labels = d().labels();
  // rfind with position 0 matches only at the start, so this checks that no label begins with
  // "comment-row:".
  EXPECT_TRUE(std::none_of(labels.begin(), labels.end(),
                           [](const std::string& l) { return l.rfind("comment-row:", 0) == 0; }));
  const present::Rect body = present::pane_frame(kArea).body;
  // The grey text: 12 points below the list's top (the list starts 4 in).
  int grey = 0;
  // Scans rows 16 to 32 below the body top and columns from 4 to 260, counting pixels within 20 of
  // grey 130 on each channel.
  for (int y = static_cast<int>(body.y) + 16; y < static_cast<int>(body.y) + 32; ++y) {
    for (int x = static_cast<int>(body.x) + 4; x < static_cast<int>(body.x) + 260; ++x) {
      const Rgb8 p = d().pixel(x, y);
      grey += (std::abs(p.r - 130) < 20 && std::abs(p.g - 130) < 20 && std::abs(p.b - 130) < 20) ? 1 : 0;
    }
  }
  EXPECT_GT(grey, 30);
  const auto field = control("comment-text");
  ASSERT_TRUE(field);
  // The entry stays at the bottom, its top within 30 points of the body's lower edge.
  EXPECT_GT(field->min.y, body.y + body.height - 30);
}

TEST_F(CommentsPaneTest, ALongCommentGrowsTheEntryByALinePerRowUpToFour) {
  open();
  const auto one_row = control("comment-time");
  ASSERT_TRUE(one_row);
  // The long unbroken run wraps over more than four rows, so the entry stops growing at four rows.
  // The time control above it moves up by three rows.
  d().window().comment_drafts.at(0).text = std::string(600, 'w') + " and more words to wrap";
  d().pass();
  d().pass();
  const auto four_rows = control("comment-time");
  ASSERT_TRUE(four_rows);
  // The default body text is 14 points tall.
  EXPECT_FLOAT_EQ(one_row->min.y - four_rows->min.y, 3 * 14.0f);
}

TEST_F(CommentsPaneTest, ALineBreakAtTheEndGrowsTheEntryByItsRow) {
  open();
  const auto one_row = control("comment-time");
  ASSERT_TRUE(one_row);
  struct Case {
    const char* text;
    int rows;
  };
  // A trailing newline counts as a row of its own. "a\nb\nc\nd\n" would make five rows but is held
  // to four.
  for (const Case& c : {Case{"one line", 1}, Case{"one line\n", 2}, Case{"two\nlines", 2}, Case{"two\nlines\n", 3},
                        Case{"\n", 2}, Case{"a\nb\nc\nd\n", 4}}) {
    d().window().comment_drafts.at(0).text = c.text;
    d().pass();
    d().pass();
    const auto rows = control("comment-time");
    ASSERT_TRUE(rows);
    // Each extra row lifts the time control by 14 points. For example, "two\nlines\n" has 3 rows
    // and moves it 28.
    EXPECT_FLOAT_EQ(one_row->min.y - rows->min.y, (c.rows - 1) * 14.0f) << c.text;
  }
}

TEST_F(CommentsPaneTest, EachCommentsPaneKeepsItsOwnDraft) {
  open(layout_of(split(2, present::SplitDir::H, 0.5f, pane(0, PaneKind::Comments), pane(1, PaneKind::Comments)), 3));
  // Nothing has the keyboard until a field is clicked.
  type("stray");
  // Typing before any field has focus goes into neither pane's draft.
  EXPECT_EQ(d().window().comment_drafts.at(0).text, "");
  EXPECT_EQ(d().window().comment_drafts.at(1).text, "");

  // The last pane drawn noted its field; the first pane's lies as far to the left as its body.
  const std::vector<present::PaneRect> rects = present::pane_rects(d().window().layout, kArea);
  ASSERT_EQ(rects.size(), 2u);
  const auto right_field = control("comment-text");
  ASSERT_TRUE(right_field);
  // Both panes are drawn alike, so the left field sits where the right one does, shifted by the
  // difference in their body x.
  const float shift = present::pane_frame(rects[1].rect).body.x - present::pane_frame(rects[0].rect).body.x;
  const ImVec2 right_centre = right_field->centre();
  d().click(right_centre.x - shift, right_centre.y);
  type("left pane");
  d().click(right_centre.x, right_centre.y);
  type("right pane");
  d().pass();
  EXPECT_EQ(d().window().comment_drafts.at(0).text, "left pane");
  EXPECT_EQ(d().window().comment_drafts.at(1).text, "right pane");
}

TEST_F(CommentsPaneTest, CtrlReturnAddsForThePrimaryBoatAndEmptiesTheEntry) {
  open();
  const auto field = control("comment-text");
  ASSERT_TRUE(field);
  d().click(field->centre().x, field->centre().y);
  type("Tacked late");
  // The time is read before submitting, because Ctrl+Return empties the draft.
  const double time = d().window().comment_drafts.at(0).time;
  const auto added = actions_of<action::AddComment>(ctrl_return());
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].text, "Tacked late");
  EXPECT_EQ(added[0].time, time);
  // value_or("?") turns a missing primary boat into a failed comparison rather than an exception.
  EXPECT_EQ(added[0].boat, primary_boat_key(d().app(), d().id()).value_or("?"));
  EXPECT_EQ(d().window().comment_drafts.at(0).text, "");
  EXPECT_FALSE(d().window().comment_drafts.at(0).edited);
}

// A redraw forgets what was kept for panes that left the layout, comments and map panes alike.
TEST(CommentsPaneTablesTest, ARedrawForgetsThePanesThatLeftTheLayout) {
  testing::HeadlessApp run("tavio-comment-tables");
  run.open_sample();
  const WindowId id = *run.app().main_window;
  DocumentWindow& window = run.app().windows.at(id);
  const std::uint64_t live = window.layout.leaves().at(0).pane;
  // An id offset from the only live leaf, so that no pane in the layout has it.
  const std::uint64_t gone = 1000 + live;
  for (std::uint64_t pane : {live, gone}) {
    window.comment_drafts[pane].text = "draft";
    // operator[] alone adds a default layout entry for the pane.
    window.comment_layouts[pane];
    window.map_views[pane].tracking_zoom = 2;
  }
  // The tables are pruned on a redraw request.
  run.app().window_event(run.loop(), id, {platform::RedrawRequested{}, std::nullopt});
  EXPECT_TRUE(window.comment_drafts.contains(live));
  EXPECT_TRUE(window.comment_layouts.contains(live));
  EXPECT_TRUE(window.map_views.contains(live));
  EXPECT_FALSE(window.comment_drafts.contains(gone));
  EXPECT_FALSE(window.comment_layouts.contains(gone));
  EXPECT_FALSE(window.map_views.contains(gone));
}

}  // namespace
}  // namespace tavio
