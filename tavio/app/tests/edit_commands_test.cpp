// The comment commands, Undo and Redo through the action queue on the sample race, and the one
// gate every edit passes: no document, a reload pending, an export sharing the document.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/json/writer.h"
#include "datasource/edit/offset_builders.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/commands/edit_refresh.h"
#include "tavio/app/commands/media_edits.h"
#include "tavio/app/commands/undo_actions.h"
#include "tavio/app/tests/support/sample_edit_test.h"

namespace tavio {
namespace {

using platform::MessageAnswer;

constexpr double kPinEndTime = 1718447700;
constexpr const char* kInUseBox =
    "The document is in use by an export and could not be changed. Try again when the export has finished.";
constexpr const char* kCommentGone =
    "That comment is not in the document any more. It may have been deleted or undone in another window.";

// Fixture over the sample race. As the tests use them, run returns the log a list of actions
// printed, body is the document's text, and boxes counts the message boxes shown.
class EditCommandsTest : public testing::SampleEditTest {
 protected:
  EditCommandsTest() : SampleEditTest("tavio-edit-commands") {}

  // Counts comments in the presented timeline model, not the document body, so a test can check
  // that the model follows each body edit too.
  std::size_t timeline_comments() { return document().model.timeline.comments.size(); }

  // The comment most tests add, for boat NOR7 at kPinEndTime. The delete tests rely on it becoming
  // that boat's last annotation.
  static action::AddComment pin_end() { return {"Pin end favoured", "NOR7", kPinEndTime}; }
};

// Undo must bring the body back byte for byte to the loaded text and clear is_edited. Redo must
// bring back exactly the text the add produced.
TEST_F(EditCommandsTest, AnAddedCommentUndoesAndRedoes) {
  const std::size_t comments = timeline_comments();
  EXPECT_EQ(run({pin_end()}), "");
  const std::string added = body();
  EXPECT_NE(added, loaded_body_);
  EXPECT_EQ(timeline_comments(), comments + 1);
  EXPECT_TRUE(document().is_edited());
  // The history entry keeps its forward edit's label. It reads Add Comment from the undo side here
  // and, after Undo, from the redo side.
  EXPECT_EQ(datasource::edit_label(document().history.undoable()->redo), "Add Comment");

  EXPECT_EQ(run({action::Undo{}}), "");
  EXPECT_EQ(body(), loaded_body_);
  EXPECT_EQ(timeline_comments(), comments);
  EXPECT_FALSE(document().is_edited());
  EXPECT_EQ(datasource::edit_label(document().history.redoable()->redo), "Add Comment");

  EXPECT_EQ(run({action::Redo{}}), "");
  EXPECT_EQ(body(), added);
  EXPECT_EQ(timeline_comments(), comments + 1);
  // Nothing left to redo: nothing happens and nothing is logged.
  EXPECT_EQ(run({action::Redo{}}), "");
  // With one entry, a cursor still at 1 shows the extra Redo neither moved the history nor showed
  // a box.
  EXPECT_EQ(document().history.cursor, 1u);
  EXPECT_EQ(boxes(), 0u);
}

// The data span a fresh reload of the comments would give is taken from a copy. The refresh should
// land on it unless it must widen to keep a playhead the old span held.
TEST_F(EditCommandsTest, TheSpanKeepsAPlayheadItHeldAfterACommentEdit) {
  present::TimelineModel& timeline = document().model.timeline;
  present::TimelineModel reloaded = timeline;
  reloaded.reload_comments(document().model.analysis.document->document);
  const present::TimeSpan data = reloaded.data_span;
  const double nan = std::nan("");
  struct Case {
    const char* what;
    present::TimeSpan before;
    double playhead;
    present::TimeSpan after;
  };
  // Second case as a worked example: the old span reaches 100 past the data, and the playhead sits
  // at hi + 50. The span is widened only as far as the playhead, to hi + 50, not back to hi + 100.
  // A NaN playhead or NaN old bound keeps nothing.
  const Case cases[] = {
      {"inside both spans", data, data.lo + 10, data},
      {"held by the old span past the new end", {data.lo - 100, data.hi + 100}, data.hi + 50, {data.lo, data.hi + 50}},
      {"held by the old span before the new start", {data.lo - 100, data.hi}, data.lo - 40, {data.lo - 40, data.hi}},
      {"outside the old span", {data.lo - 100, data.hi + 100}, data.hi + 200, data},
      {"not a number", {data.lo - 100, data.hi + 100}, nan, data},
      {"an old bound not a number holds nothing", {nan, data.hi + 100}, data.hi + 50, data},
  };
  for (const Case& c : cases) {
    timeline.data_span = c.before;
    refresh_timeline_comments(app(), c.playhead);
    EXPECT_EQ(timeline.data_span, c.after) << c.what;
  }
}

// An unknown boat key logs and shows a box explaining the reload. Empty text is refused with a log
// line only, so the box count stays 1. Neither leaves a history entry.
TEST_F(EditCommandsTest, ACommentThatCannotBeAddedSaysWhy) {
  EXPECT_EQ(run({action::AddComment{"x", "GONE", kPinEndTime}}),
            "[tavio] add comment: the document no longer carries boat GONE\n");
  ASSERT_EQ(boxes(), 1u);
  EXPECT_EQ(last_box().title, "Add Comment");
  EXPECT_EQ(last_box().text,
            "That comment could not be added. The document was reloaded while it was being written, and the boat it "
            "was written for is not in it any more.");
  EXPECT_EQ(run({action::AddComment{"", "NOR7", kPinEndTime}}),
            "[tavio] add comment: refused (empty text, or a body that is not a list)\n");
  EXPECT_EQ(boxes(), 1u);
  EXPECT_EQ(body(), loaded_body_);
  EXPECT_TRUE(document().history.entries.empty());
}

// A second reference to the analysis document stands for an export holding it. While it lives,
// Undo only logs (no box), AddComment logs and shows kInUseBox, and a media edit is refused.
TEST_F(EditCommandsTest, AnExportSharingTheDocumentRefusesEveryEdit) {
  run({pin_end()});
  const std::string before = body();
  auto share = document().model.analysis.document;

  EXPECT_EQ(run({action::Undo{}}), "[tavio] undo/redo: the document is in use and could not be edited\n");
  EXPECT_EQ(boxes(), 0u);
  EXPECT_EQ(run({action::AddComment{"Layline", "NOR7", kPinEndTime + 60}}),
            "[tavio] add comment: the document is in use and could not be edited\n");
  ASSERT_EQ(boxes(), 1u);
  EXPECT_EQ(last_box().title, "Add Comment");
  EXPECT_EQ(last_box().text, kInUseBox);

  // A rename of media group 0, built from its current identity and name. apply_media_edit reports
  // InUse and hands back an entry equal to the one passed.
  const std::size_t g = 0;
  auto rename = datasource::edit_rename_media_group(*datasource::group_identity(loaded(), g),
                                                    datasource::current_group_name(loaded(), g), "Bow camera");
  ASSERT_TRUE(rename);
  ::testing::internal::CaptureStderr();
  const MediaEditOutcome refused = apply_media_edit(app(), *rename);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] media: the document is in use and could not be edited\n");
  EXPECT_EQ(refused.kind, MediaEditOutcome::Kind::InUse);
  // The entry comes back so that the caller can keep it.
  ASSERT_TRUE(refused.returned);
  EXPECT_EQ(*refused.returned, *rename);

  // Nothing moved: the same body, one entry, cursor still 1.
  EXPECT_EQ(body(), before);
  EXPECT_EQ(document().history.entries.size(), 1u);
  EXPECT_EQ(document().history.cursor, 1u);

  // Once the export lets go, the same Undo works as if it had never been tried.
  share.reset();
  // Once the extra reference is dropped, the same Undo succeeds.
  EXPECT_EQ(run({action::Undo{}}), "");
  EXPECT_EQ(body(), loaded_body_);
}

// A PendingLoad for the document's own path in app().loader makes every edit refuse with "being
// reloaded" wording. Undo logs without a box and AddComment shows one.
TEST_F(EditCommandsTest, APendingReloadRefusesEveryEdit) {
  run({pin_end()});
  const std::string before = body();
  auto channel = base::make_channel<LoadReply>();
  app().loader = PendingLoad{std::move(channel.receiver), document().path, true};

  EXPECT_EQ(run({action::Undo{}}), "[tavio] undo/redo: the document is being reloaded and could not be edited\n");
  EXPECT_EQ(run({action::AddComment{"Layline", "NOR7", kPinEndTime + 60}}),
            "[tavio] add comment: the document is being reloaded and could not be edited\n");
  ASSERT_EQ(boxes(), 1u);
  EXPECT_EQ(last_box().text,
            "The document is being reloaded and could not be changed. Try again when the reload has finished.");
  auto rename = datasource::edit_rename_media_group(*datasource::group_identity(loaded(), 0),
                                                    datasource::current_group_name(loaded(), 0), "Bow camera");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(apply_media_edit(app(), *rename).kind, MediaEditOutcome::Kind::Reloading);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] media: the document is being reloaded and could not be edited\n");
  EXPECT_EQ(body(), before);
  EXPECT_EQ(document().history.cursor, 1u);
  // Clears the pending load again before the fixture's teardown.
  app().loader.reset();
}

// The delete asks first. Answering No leaves the body as it was, and Yes removes the comment. A
// third run finds the comment gone and shows kCommentGone without asking; answers_left of 0 shows
// only the two queued answers were used.
TEST_F(EditCommandsTest, DeletingACommentAsksAndLooksItUpAgain) {
  run({pin_end()});
  const datasource::Boat& boat = loaded().document.boats[0];
  ASSERT_EQ(boat.key, "NOR7");
  // The last annotation, the one pin_end just appended.
  const std::size_t index = boat.annotations.size() - 1;
  const action::DeleteComment remove{"NOR7", "Pin end favoured", boat.annotations[index].key, 0, index, kPinEndTime};
  const std::string added = body();

  // Cancelled: nothing changes.
  run_.dialogs().push(MessageAnswer::No);
  EXPECT_EQ(run({remove}), "");
  ASSERT_EQ(boxes(), 1u);
  EXPECT_EQ(last_box().title, "Delete Comment");
  // The question quotes the time through the timeline's own clock formatter, so the expected text
  // is built with it.
  const std::string clock = document().model.timeline.format_clock_hms(kPinEndTime);
  ASSERT_FALSE(clock.empty());
  EXPECT_EQ(last_box().text, "Delete the comment at " + clock +
                                 ", \u201cPin end favoured\u201d?\n\nIt is removed from this document only, and "
                                 "Edit \u25b8 Undo brings it back.");
  EXPECT_EQ(body(), added);

  run_.dialogs().push(MessageAnswer::Yes);
  EXPECT_EQ(run({remove}), "");
  EXPECT_EQ(body(), loaded_body_);
  EXPECT_EQ(datasource::edit_label(document().history.undoable()->redo), "Delete Comment");

  // Deleted already: the box says so and no question is asked.
  const std::string log = run({remove});
  // rfind at position 0 checks only that the log starts with this prefix. The rest of the line is
  // left unchecked.
  EXPECT_EQ(log.rfind("[tavio] delete comment: boats[0].annotations[", 0), 0u) << log;
  EXPECT_EQ(last_box().text, kCommentGone);
  EXPECT_EQ(run_.dialogs().answers_left(), 0u);
}

// The callback undoes the added comment while the delete question is open. The command must look
// the comment up again after the answer instead of deleting what now sits at the old index.
TEST_F(EditCommandsTest, ACommentUndoneWhileTheQuestionWasOpenIsNotDeleted) {
  run({pin_end()});
  const datasource::Boat& boat = loaded().document.boats[0];
  const std::size_t index = boat.annotations.size() - 1;
  const action::DeleteComment remove{"NOR7", "Pin end favoured", boat.annotations[index].key, 0, index, kPinEndTime};
  auto dialogs = std::make_unique<testing::ChangingDialogs>([&] { undo_or_redo(app(), false); });
  // The reference is kept before ownership moves into app().dialogs, so the shown texts can be
  // read afterwards: the question, then kCommentGone.
  testing::ChangingDialogs& seen = *dialogs;
  app().dialogs = std::move(dialogs);

  const std::string log = run({remove});
  EXPECT_EQ(log.rfind("[tavio] delete comment: boats[0].annotations[", 0), 0u) << log;
  ASSERT_EQ(seen.texts.size(), 2u);
  EXPECT_EQ(seen.texts[1], kCommentGone);
  // The undo happened; nothing else was deleted in the comment's place.
  EXPECT_EQ(body(), loaded_body_);
  // Cursor 0 with still one entry: only the undo took effect, and no delete entry was recorded.
  EXPECT_EQ(document().history.cursor, 0u);
  EXPECT_EQ(document().history.entries.size(), 1u);
}

// BeginComment rounds its time down to a whole second, so kPinEndTime + 0.6 becomes kPinEndTime. A
// second BeginComment keeps an open draft's typed text. After the draft is reset, an AddComment
// refused because of the held reference reopens the form with its text and time.
TEST_F(EditCommandsTest, TheFormOpensOnceAndARefusedCommentComesBackInIt) {
  DocumentWindow& window = app().windows.at(*app().main_window);
  EXPECT_EQ(run({action::BeginComment{kPinEndTime + 0.6}}), "");
  ASSERT_TRUE(window.comment_draft);
  // kPinEndTime is itself a whole number of seconds, so the rounded time compares exactly.
  EXPECT_EQ(window.comment_draft->time, kPinEndTime);  // on a whole second
  EXPECT_EQ(window.comment_draft->text, "");
  window.comment_draft->text = "Typed";
  run({action::BeginComment{}});
  EXPECT_EQ(window.comment_draft->text, "Typed");

  // Submitted while an export holds the document: refused, and the text is back in the form.
  window.comment_draft.reset();
  auto share = document().model.analysis.document;
  run({action::AddComment{"Layline", "NOR7", kPinEndTime + 60}});
  ASSERT_TRUE(window.comment_draft);
  EXPECT_EQ(window.comment_draft->text, "Layline");
  EXPECT_EQ(window.comment_draft->time, kPinEndTime + 60);
  EXPECT_EQ(last_box().title, "Add Comment");
  EXPECT_EQ(body(), loaded_body_);
}

}  // namespace
}  // namespace tavio
