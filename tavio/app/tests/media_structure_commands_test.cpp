// The media window's edits through the action queue on the sample race: removing, moving and
// re-timing files, deleting, adding and renaming groups; each refusal leaves the document
// and the history as they were.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datasource/edit/apply_edit.h"
#include "datasource/edit/resolve.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "tavio/app/commands/media_edits.h"
#include "tavio/app/commands/undo_actions.h"
#include "tavio/app/tests/support/sample_edit_test.h"

namespace tavio {
namespace {

using platform::MessageAnswer;

// The box shown when a file reference no longer resolves (Missing); the cases below compare box
// texts against it.
constexpr const char* kMissingMedia =
    "Some of that media is not in the document any more. It may have been removed or undone in another window.";
// The box shown when a reference matches more than one file (Ambiguous).
constexpr const char* kAmbiguousMedia =
    "Some of that media cannot be told apart from other media in the same group: two files share a name and neither "
    "carries an identifier.\n\nNothing was removed.";
// The box shown when a group reference resolves to no group.
constexpr const char* kMissingGroup =
    "That media group is not in the document any more. It may have been deleted or undone in another window.";

// The sample race's groups by key and name: onboard is group 0 and the 360 camera is group 1.
const GroupReference kOnboardGroup{"MediaGroup_onboard", "Onboard camera"};
const GroupReference k360{"MediaGroup_360", "360 camera"};

// A file in the onboard group referenced by key alone, with no file name.
MediaFileReference onboard(const char* key) { return {kOnboardGroup, key, std::nullopt}; }

class MediaStructureCommandsTest : public testing::SampleEditTest {
 protected:
  MediaStructureCommandsTest() : SampleEditTest("tavio-media-structure-commands") {}

  // The label of the newest step, read from the redo side of the undoable entry.
  std::string last_label() { return std::string(datasource::edit_label(document().history.undoable()->redo)); }
  // History length; every refusal must leave it unchanged.
  std::size_t steps() { return document().history.entries.size(); }
  std::vector<std::string> file_keys(std::size_t g) {
    std::vector<std::string> keys;
    // Keyless assets show as "-" so that position mismatches stay visible.
    for (const datasource::Asset& asset : content().media_groups[g].assets) keys.push_back(asset.key.value_or("-"));
    return keys;
  }
  // A second file with the key of the onboard group's first one, as an older document may
  // hold: no reference can tell the two apart. (Only the model the references are resolved
  // against carries it; edits refuse to make such twins.)
  void add_twin() {
    // A copy of the first asset gives two assets with one key, so a reference to Asset_bow_camera
    // resolves as Ambiguous.
    std::vector<datasource::Asset>& assets = loaded().document.media_groups[0].assets;
    assets.push_back(assets.front());
  }
};

TEST_F(MediaStructureCommandsTest, RemovingTwoFilesAsksFirstAndIsOneStep) {
  const action::RemoveMedia remove{{onboard("Asset_bow_camera"), onboard("Asset_bow_camera_2")}};
  // Scripted answers are used in push order; No here stands for the box's Cancel button.
  run_.dialogs().push(MessageAnswer::No);
  EXPECT_EQ(run({remove}), "");
  ASSERT_EQ(boxes(), 1u);
  EXPECT_EQ(last_box().title, "Remove Media");
  EXPECT_EQ(last_box().text,
            "Remove 2 media files from this document?\n\nThe files themselves are not deleted from disk, and Edit "
            "\u25b8 Undo brings them back.");
  EXPECT_EQ(std::get<platform::MessageBoxRequest>(last_box().request).labels,
            (std::vector<std::string>{"Remove", "Cancel"}));
  // Cancelling leaves the body text exactly as loaded and adds no step.
  EXPECT_EQ(body(), loaded_body_);
  EXPECT_EQ(steps(), 0u);

  run_.dialogs().push(MessageAnswer::Yes);
  EXPECT_EQ(run({remove}), "");
  // Group 0 holds Asset_bow_camera, Asset_bow_camera_2 and Asset_mark_photo in that order, so only
  // the photo is left.
  EXPECT_EQ(file_keys(0), (std::vector<std::string>{"Asset_mark_photo"}));
  EXPECT_EQ(steps(), 1u);
  EXPECT_EQ(last_label(), "Remove Media");
  EXPECT_TRUE(document().is_edited());

  // One undo restores the body as loaded, so both removals were a single step.
  EXPECT_EQ(run({action::Undo{}}), "");
  EXPECT_EQ(body(), loaded_body_);
}

TEST_F(MediaStructureCommandsTest, ASelectionThatNoLongerResolvesIsRefusedWithItsBox) {
  // The twin makes Asset_bow_camera ambiguous, while Asset_gone matches nothing.
  add_twin();
  const std::string before = body();
  const MediaFileReference gone = onboard("Asset_gone");
  const MediaFileReference twin = onboard("Asset_bow_camera");
  struct Case {
    Action action;
    const char* log;
    const char* title;
    const char* text;
  };
  // Each case pairs an action with the stderr line that run returns and the box's title and text.
  const Case cases[] = {
      {action::RemoveMedia{{gone}}, "[tavio] remove media: the selection does not resolve (Missing)\n", "Remove Media",
       kMissingMedia},
      {action::RemoveMedia{{twin}}, "[tavio] remove media: the selection does not resolve (Ambiguous)\n",
       "Remove Media", kAmbiguousMedia},
      {action::MoveMedia{{twin}, action::MoveDestinationExisting{k360}},
       "[tavio] move media: the selection does not resolve (Ambiguous)\n", "Move Media", kAmbiguousMedia},
      {action::MoveMedia{{onboard("Asset_mark_photo"), gone}, action::MoveDestinationNewGroup{"Race 2"}},
       "[tavio] move media: the selection does not resolve (Missing)\n", "Move Media", kMissingMedia},
      {action::MoveMedia{{onboard("Asset_mark_photo")}, action::MoveDestinationExisting{{"MediaGroup_gone", {}}}},
       "[tavio] move media: the destination group does not resolve (Missing)\n", "Move Media", kMissingGroup},
      {action::SetMediaTime{{twin}, action::OffsetChange{5}},
       "[tavio] media time: the selection does not resolve (Ambiguous)\n", "Change Media Time", kAmbiguousMedia},
      {action::RemoveMediaGroup{{"MediaGroup_gone", "Onboard camera"}},
       "[tavio] remove media group: the group does not resolve (Missing)\n", "Delete Media Group", kMissingGroup},
      {action::RenameMediaGroup{"Bow camera", {std::nullopt, "Onboard camera"}},
       "[tavio] rename media group: the group does not resolve (Missing)\n", "Rename Media Group", kMissingGroup},
  };
  // Each refusal shows exactly one box of its own.
  for (const Case& c : cases) {
    const std::size_t shown = boxes();
    EXPECT_EQ(run({c.action}), c.log);
    ASSERT_EQ(boxes(), shown + 1) << c.log;
    EXPECT_EQ(last_box().title, c.title);
    EXPECT_EQ(last_box().text, c.text);
  }
  // After all eight refusals the body and the history are untouched.
  EXPECT_EQ(body(), before);
  EXPECT_EQ(steps(), 0u);
  // An empty selection does nothing at all.
  EXPECT_EQ(run({action::RemoveMedia{}, action::SetMediaTime{{}, action::CustomTimeChange{}}}), "");
  // The empty-selection actions add no box, so the count stays at one per case.
  EXPECT_EQ(boxes(), std::size(cases));
}

TEST_F(MediaStructureCommandsTest, MovingFilesToANewGroupCreatesItInTheSameStep) {
  // The moved files keep the selection's order, bow_camera_2 first, and the new group is appended
  // as the third group.
  EXPECT_EQ(run({action::MoveMedia{{onboard("Asset_bow_camera_2"), onboard("Asset_bow_camera")},
                                   action::MoveDestinationNewGroup{"Race 2"}}}),
            "");
  ASSERT_EQ(content().media_groups.size(), 3u);
  EXPECT_EQ(content().media_groups[2].name, "Race 2");
  EXPECT_EQ(file_keys(2), (std::vector<std::string>{"Asset_bow_camera_2", "Asset_bow_camera"}));
  EXPECT_EQ(file_keys(0), (std::vector<std::string>{"Asset_mark_photo"}));
  // Creating the group and moving into it form one step, so the single undo below removes both.
  EXPECT_EQ(steps(), 1u);
  EXPECT_EQ(last_label(), "Move Media");

  EXPECT_EQ(run({action::Undo{}}), "");
  EXPECT_EQ(content().media_groups.size(), 2u);
  EXPECT_EQ(body(), loaded_body_);
}

TEST_F(MediaStructureCommandsTest, MovingFilesToAnExistingGroupPutsThemLast) {
  // Files moved into an existing group go after its own file.
  EXPECT_EQ(run({action::MoveMedia{{onboard("Asset_mark_photo")}, action::MoveDestinationExisting{k360}}}), "");
  EXPECT_EQ(file_keys(1), (std::vector<std::string>{"Asset_360_camera", "Asset_mark_photo"}));
  EXPECT_EQ(last_label(), "Move Media");
  const std::string moved = body();

  // Into the group they are in already: refused, no step.
  EXPECT_EQ(run({action::MoveMedia{{{k360, "Asset_mark_photo", std::nullopt}}, action::MoveDestinationExisting{k360}}}),
            "[tavio] move media: refused (nothing to move, an asset is already in the destination, or the new "
            "group's record carries no key)\n");
  // This refusal comes from the edit itself: a log line only, with no box and no step.
  EXPECT_EQ(body(), moved);
  EXPECT_EQ(steps(), 1u);
  EXPECT_EQ(boxes(), 0u);
}

TEST_F(MediaStructureCommandsTest, DeletingAGroupAsksWithItsLabelAndUndoBringsItBack) {
  run_.dialogs().push(MessageAnswer::Yes);
  // The question counts group 0's three files; Yes deletes the group.
  EXPECT_EQ(run({action::RemoveMediaGroup{kOnboardGroup}}), "");
  EXPECT_EQ(last_box().title, "Delete Media Group");
  EXPECT_EQ(last_box().text,
            "Delete the media group \u201cOnboard camera\u201d and the 3 media files in it?\n\nNo files are deleted "
            "from disk, and Edit \u25b8 Undo brings the group and its media back.");
  EXPECT_EQ(std::get<platform::MessageBoxRequest>(last_box().request).labels,
            (std::vector<std::string>{"Delete", "Cancel"}));
  ASSERT_EQ(content().media_groups.size(), 1u);
  EXPECT_EQ(last_label(), "Remove Media Group");
  EXPECT_EQ(run({action::Undo{}}), "");
  EXPECT_EQ(body(), loaded_body_);

  // A new group goes last; deleting it asks the empty group's question.
  EXPECT_EQ(run({action::AddMediaGroup{"Group 3"}}), "");
  // A new group is appended last and gets a generated key; rfind at 0 returning 0 checks the
  // "MediaGroup_" prefix.
  ASSERT_EQ(content().media_groups.size(), 3u);
  EXPECT_EQ(content().media_groups[2].name, "Group 3");
  EXPECT_EQ(content().media_groups[2].key.value_or("").rfind("MediaGroup_", 0), 0u);
  EXPECT_EQ(last_label(), "Add Media Group");
  run_.dialogs().push(MessageAnswer::No);
  EXPECT_EQ(run({action::RemoveMediaGroup{{std::nullopt, "Group 3"}}}),
            "[tavio] remove media group: the group does not resolve (Missing)\n");  // it carries a key
  run_.dialogs().push(MessageAnswer::No);
  // A reference by key alone resolves, and an empty group gets the shorter question; No keeps all
  // three groups.
  EXPECT_EQ(run({action::RemoveMediaGroup{{content().media_groups[2].key, std::nullopt}}}), "");
  EXPECT_EQ(last_box().text, "Delete the empty media group \u201cGroup 3\u201d?\n\nEdit \u25b8 Undo brings it back.");
  EXPECT_EQ(content().media_groups.size(), 3u);
}

TEST_F(MediaStructureCommandsTest, AGroupDeletedWhileTheQuestionWasOpenIsReported) {
  // The callback removes group 0 straight through apply_media_edit while the question is open, as
  // another window would.
  auto dialogs = std::make_unique<testing::ChangingDialogs>([&] {
    auto entry = datasource::edit_remove_media_group(*datasource::group_identity(loaded(), 0),
                                                     *datasource::media_group_value(loaded(), 0));
    ASSERT_TRUE(apply_media_edit(app(), std::move(*entry)));
  });
  testing::ChangingDialogs& seen = *dialogs;
  app().dialogs = std::move(dialogs);
  // After the question the group is resolved again, and the change is reported instead of deleting
  // the wrong group.
  EXPECT_EQ(run({action::RemoveMediaGroup{kOnboardGroup}}),
            "[tavio] remove media group: the group changed under the confirmation\n");
  // Two texts: the question, then the missing-group box.
  ASSERT_EQ(seen.texts.size(), 2u);
  EXPECT_EQ(seen.texts[1], kMissingGroup);
  EXPECT_EQ(steps(), 1u);  // only the other window's deletion
}

TEST_F(MediaStructureCommandsTest, FilesRemovedWhileTheQuestionWasOpenAreReported) {
  // Another window's rename, drained while the question is open.
  auto dialogs = std::make_unique<testing::ChangingDialogs>([&] {
    // The rename is queued on the main window and drained inside the open question.
    push_action(app(), *app().main_window, action::RenameMediaGroup{"Bow", kOnboardGroup});
    run_pending_actions(app(), run_.loop());
  });
  testing::ChangingDialogs& seen = *dialogs;
  app().dialogs = std::move(dialogs);
  // The rename keeps the key, so the reference still resolves: the removal goes ahead.
  EXPECT_EQ(run({action::RemoveMedia{{onboard("Asset_mark_photo")}}}), "");
  EXPECT_EQ(seen.texts.size(), 1u);
  EXPECT_EQ(file_keys(0), (std::vector<std::string>{"Asset_bow_camera", "Asset_bow_camera_2"}));
  // Two steps: the other window's rename and this removal.
  EXPECT_EQ(steps(), 2u);

  // Another window removes the file while the question is open.
  auto removing = std::make_unique<testing::ChangingDialogs>([&] {
    // Asset 0 of group 0 is Asset_bow_camera at this point, the very file the next command is
    // about to remove.
    auto entry = datasource::edit_remove_media(
        {{*datasource::asset_address_at(loaded(), 0, 0), *datasource::asset_value(loaded(), 0, 0)}});
    ASSERT_TRUE(apply_media_edit(app(), std::move(*entry)));
  });
  testing::ChangingDialogs& second = *removing;
  app().dialogs = std::move(removing);
  EXPECT_EQ(run({action::RemoveMedia{{onboard("Asset_bow_camera")}}}),
            "[tavio] remove media: the selection changed under the confirmation\n");
  ASSERT_EQ(second.texts.size(), 2u);
  EXPECT_EQ(second.texts[1], kMissingMedia);
  EXPECT_EQ(steps(), 3u);  // the rename, the first removal and the other window's
}

TEST_F(MediaStructureCommandsTest, RenamingAGroupIsOneStepUnlessTheNameIsTheSame) {
  // The new name is applied as one step labelled Rename Media Group.
  EXPECT_EQ(run({action::RenameMediaGroup{"Bow camera", kOnboardGroup}}), "");
  EXPECT_EQ(content().media_groups[0].name, "Bow camera");
  EXPECT_EQ(last_label(), "Rename Media Group");
  // The reference's key finds the group whatever name the window last saw.
  EXPECT_EQ(run({action::RenameMediaGroup{"Bow camera", kOnboardGroup}, action::RenameMediaGroup{"", kOnboardGroup}}),
            "[tavio] rename media group: refused (the name is empty, or the group already has it)\n"
            "[tavio] rename media group: refused (the name is empty, or the group already has it)\n");
  // Neither refused rename added a step.
  EXPECT_EQ(steps(), 1u);
}

TEST_F(MediaStructureCommandsTest, TimeChangesNeedOneGroup) {
  const MediaFileReference photo = onboard("Asset_mark_photo");
  const MediaFileReference camera = onboard("Asset_bow_camera");
  // A selection spread over two groups is refused before any edit is built.
  EXPECT_EQ(run({action::SetMediaTime{{photo, {k360, "Asset_360_camera", std::nullopt}}, action::CustomTimeChange{}}}),
            "[tavio] media time: refused \u2014 the selection names 2 media groups and an interpretation edit is one "
            "group's\n");
  // Naming the same file twice is refused by the offset edit on group 0.
  EXPECT_EQ(run({action::SetMediaTime{{photo, photo}, action::OffsetChange{5}}}),
            "[tavio] offset: refused (mediaGroups[0] does not have every [2, 2], or one of them is named twice)\n");
  EXPECT_EQ(body(), loaded_body_);
  EXPECT_EQ(boxes(), 0u);

  // The photo is asset 2 and the camera is asset 0, so asset 1 keeps offset 0.
  EXPECT_EQ(run({action::SetMediaTime{{photo, camera}, action::OffsetChange{12.5}}}), "");
  // Setting the photo's offset again is refused, since it already holds 12.5.
  EXPECT_EQ(run({action::SetMediaTime{{photo}, action::OffsetChange{12.5}}}),
            "[tavio] offset: 12.5 s was refused on mediaGroups[0] (the selection is empty, 12.5 is not finite, or "
            "every selected asset already holds it)\n");
  EXPECT_EQ(last_label(), "Adjust Media Offset");
  EXPECT_EQ(content().media_groups[0].assets[0].time_offset_seconds, 12.5);
  EXPECT_EQ(content().media_groups[0].assets[2].time_offset_seconds, 12.5);
  EXPECT_EQ(content().media_groups[0].assets[1].time_offset_seconds, 0);

  EXPECT_EQ(run({action::SetMediaTime{{photo, camera}, action::TimeZoneChange{"Europe/Oslo"}}}), "");
  EXPECT_EQ(last_label(), "Change Time Zone");
  ASSERT_FALSE(app().state.recent_zones.empty());
  // The chosen zone goes to the front of the recent zones.
  EXPECT_EQ(app().state.recent_zones.front(), "Europe/Oslo");
  // The offset and the zone change are the only steps; the refusals added none.
  EXPECT_EQ(steps(), 2u);

  EXPECT_EQ(run({action::Undo{}, action::Undo{}}), "");
  EXPECT_EQ(body(), loaded_body_);
}

TEST_F(MediaStructureCommandsTest, AnExportSharingTheDocumentRefusesWithTheCommandsBox) {
  // Keeping this shared copy of the analysis document alive for the test is what makes every edit
  // find the document in use.
  auto share = document().model.analysis.document;
  // Ok answers the rename's refusal box and Yes answers the delete question, in that order.
  run_.dialogs().push(MessageAnswer::Ok);
  run_.dialogs().push(MessageAnswer::Yes);
  EXPECT_EQ(run({action::RenameMediaGroup{"Bow camera", kOnboardGroup},
                 action::RemoveMediaGroup{kOnboardGroup},
                 action::SetMediaTime{{onboard("Asset_mark_photo")}, action::OffsetChange{5}}}),
            "[tavio] media: the document is in use and could not be edited\n"
            "[tavio] media: the document is in use and could not be edited\n"
            "[tavio] media: the document is in use and could not be edited\n");
  const std::vector<platform::ScriptedDialogs::Record> shown = run_.dialogs().records();
  ASSERT_EQ(shown.size(), 4u);  // three refusals and the delete question
  const char* in_use =
      "The document is in use by an export and could not be changed. Try again when the export has finished.";
  EXPECT_EQ(shown[0].title, "Rename Media Group");
  EXPECT_EQ(shown[0].text, in_use);
  EXPECT_EQ(shown[1].title, "Delete Media Group");  // the question
  EXPECT_EQ(shown[2].title, "Delete Media Group");
  EXPECT_EQ(shown[2].text, in_use);
  EXPECT_EQ(shown[3].title, "Change Media Time");
  EXPECT_EQ(body(), loaded_body_);
  EXPECT_EQ(steps(), 0u);
}

TEST(MediaStructureCommandsWithoutDocument, SayWhatTheyMiss) {
  // A headless app with no document loaded.
  testing::HeadlessApp run("tavio-media-commands-no-document");
  run.resume();
  ASSERT_TRUE(run.app().main_window);
  // All three actions are queued first and then drained in one pass.
  for (Action action : std::vector<Action>{action::RemoveMedia{{{kOnboardGroup, "Asset_bow_camera", std::nullopt}}},
                                           action::RenameMediaGroup{"x", kOnboardGroup}, action::AddMediaGroup{"x"}}) {
    push_action(run.app(), *run.app().main_window, action);
  }
  ::testing::internal::CaptureStderr();
  run_pending_actions(run.app(), run.loop());
  // Without a document no reference can resolve, so remove and rename report Missing, while adding
  // a group reports that there is no document.
  EXPECT_EQ(testing::program_lines(::testing::internal::GetCapturedStderr()),
            "[tavio] remove media: the selection does not resolve (Missing)\n"
            "[tavio] rename media group: the group does not resolve (Missing)\n"
            "[tavio] add media group: the document is not available\n");
  const auto shown = run.dialogs().records();
  // Only the two Missing refusals show a box; adding a group only logs.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, kMissingMedia);
  EXPECT_EQ(shown[1].text, kMissingGroup);
}

}  // namespace
}  // namespace tavio
