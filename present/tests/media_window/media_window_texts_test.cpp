/*
 * Tests the texts the media window shows: why the import buttons are disabled, scan progress and
 * its fraction, empty states and count labels, answers to a drop, and the default name for a new
 * group. Every check compares exact strings, so any change of wording has to be made here too.
 */
#include "present/media_window/media_window_texts.h"

#include <gtest/gtest.h>

namespace present {
namespace {

// The refusals are checked in order: document first, then groups, then an import running in
// another window. With no import, or one owned by this window, there is no refusal.
TEST(MediaWindowTexts, ImportButtonsSayWhyTheyAreDisabled) {
  EXPECT_EQ(add_media_refusal(false, false, ImportOwner::OtherWindow), "Open a document first.");
  EXPECT_EQ(add_media_refusal(true, false, ImportOwner::OtherWindow), "This document has no media groups yet.");
  EXPECT_EQ(add_media_refusal(true, true, ImportOwner::OtherWindow), "Another media import is still running.");
  EXPECT_FALSE(add_media_refusal(true, true, ImportOwner::None));
  EXPECT_FALSE(add_media_refusal(true, true, ImportOwner::ThisWindow));
  EXPECT_EQ(add_media_hover("Onboard camera"),
            "Add media files to “Onboard camera”. The files stay where they are — the document records where to find "
            "them.");
  EXPECT_EQ(kAddFolderHover, "Add every media file in a folder, including its subfolders");
  EXPECT_EQ(add_media_destination_text("Onboard camera"), "into Onboard camera");
  EXPECT_EQ(kCancelScanHover, "Stop looking for media files. Nothing is added.");
  EXPECT_EQ(group_command_refusal(false), "Open a document first.");
  EXPECT_EQ(group_command_refusal(true), "This document has no media groups yet.");
}

// fraction() is done over total, so 3 of 12 gives 0.25. A total of zero gives 1.0 instead of
// dividing by zero, and done above total (9 of 4) is capped at 1.0.
TEST(MediaWindowTexts, ScanProgress) {
  ImportProgressView progress;
  EXPECT_EQ(scan_progress_text(progress), "");
  progress.stage = ImportProgressView::Stage::Collecting;
  EXPECT_EQ(scan_progress_text(progress), "Looking for media files…");
  progress = {ImportProgressView::Stage::Probing, 3, 12};
  EXPECT_EQ(scan_progress_text(progress), "Scanning 3 of 12 files…");
  EXPECT_DOUBLE_EQ(progress.fraction(), 0.25);
  EXPECT_DOUBLE_EQ((ImportProgressView{ImportProgressView::Stage::Probing, 0, 0}).fraction(), 1.0);
  EXPECT_DOUBLE_EQ((ImportProgressView{ImportProgressView::Stage::Probing, 9, 4}).fraction(), 1.0);
}

// An empty state is given only when the file count is zero. With no selection there is no
// selection label at all, not a "0 selected" one.
TEST(MediaWindowTexts, EmptyStatesAndCounts) {
  EXPECT_EQ(media_empty_state(false, false, 0), "No document is open.\nOpen a document to manage the media in it.");
  EXPECT_EQ(media_empty_state(true, false, 0),
            "This document has no media groups.\nMake one with the New Group… button above, then add files to it.");
  EXPECT_EQ(media_empty_state(true, true, 0), "No media files in this group.\nUse the Add Media… button below to add some.");
  EXPECT_FALSE(media_empty_state(true, true, 1));
  EXPECT_EQ(file_count_label(0), "no media");
  EXPECT_EQ(file_count_label(1), "1 file");
  EXPECT_EQ(file_count_label(12), "12 files");
  EXPECT_FALSE(selection_count_label(0));
  EXPECT_EQ(selection_count_label(1), "1 selected");
  EXPECT_EQ(selection_count_label(40), "40 selected");
}

// Each case breaks only the first condition that fails, so the first case shows that a missing
// document beats an import in this window. Unlike add_media_refusal, an import owned by this
// window also refuses the drop.
TEST(MediaWindowTexts, DropAnswersInOrderOfPrecedence) {
  struct Case {
    bool document;
    std::optional<std::string> group;
    ImportOwner import;
    DropAnswer expected;
  };
  const std::vector<Case> cases = {
      {false, "Cam", ImportOwner::ThisWindow, {false, "Open a document first."}},
      {true, std::nullopt, ImportOwner::OtherWindow, {false, "This document has no media groups yet."}},
      {true, "Cam", ImportOwner::OtherWindow, {false, "Another media import is still running."}},
      {true, "Cam", ImportOwner::ThisWindow, {false, "A media import is already running."}},
      {true, "Onboard camera", ImportOwner::None, {true, "Add to “Onboard camera”"}},
  };
  for (const Case& c : cases) EXPECT_EQ(media_drop_answer(c.document, c.group, c.import), c.expected) << c.expected.text;
}

// The result is the smallest positive N not taken by a name of the exact form "Group N". Other
// names such as "Cam" are ignored, and "group 1" does not take 1 because the match is
// case-sensitive.
TEST(MediaWindowTexts, NextGroupNameTakesTheSmallestFreeNumber) {
  EXPECT_EQ(next_group_name({}), "Group 1");
  EXPECT_EQ(next_group_name({"Group 1", "Group 3", "Cam"}), "Group 2");
  EXPECT_EQ(next_group_name({"Group 2", "Group 1"}), "Group 3");
  EXPECT_EQ(next_group_name({"group 1"}), "Group 1");
}

}  // namespace
}  // namespace present
