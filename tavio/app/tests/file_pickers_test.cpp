// The pickers of the document commands: the file types they offer and what a cancel gives.

#include "tavio/app/commands/file_pickers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavio {
namespace {

namespace fs = std::filesystem;
using platform::ScriptedDialogs;

// Each save kind gets its own ScriptedDialogs, so records().at(0) is always that pass's dialog;
// the request it records must name exactly one filter, pattern and default extension for the kind.
TEST(FilePickers, SaveKindsOfferTheirOneTypeAndExtension) {
  struct Case {
    SaveKind kind;
    const char* filter;
    const char* pattern;
    const char* extension;
  };
  for (const Case& c : {Case{SaveKind::Video, "MPEG-4 video (*.mp4)", "*.mp4", "mp4"},
                        Case{SaveKind::Image, "JPEG image (*.jpg)", "*.jpg", "jpg"},
                        Case{SaveKind::Document, "Orvan Tavio document (*.tvd3)", "*.tvd3", "tvd3"}}) {
    // The scripted answers are used one per dialog in call order; this single answer is a path
    // with no extension.
    ScriptedDialogs dialogs({std::vector<fs::path>{"/tmp/clip"}});
    // A name without an extension gets the kind's.
    EXPECT_EQ(pick_save_path(dialogs, nullptr, "clip", c.kind), fs::path(std::string("/tmp/clip.") + c.extension));
    // std::get throws if the recorded request is not a SaveRequest, so this line also checks that
    // a save dialog was shown.
    const auto request = std::get<platform::SaveRequest>(dialogs.records().at(0).request);
    EXPECT_EQ(request.suggested_name, "clip");
    // With no folder argument the request carries an empty path.
    EXPECT_EQ(request.folder, fs::path());
    EXPECT_EQ(request.filter.name, c.filter);
    EXPECT_EQ(request.filter.patterns, std::vector<std::string>{c.pattern});
    EXPECT_EQ(request.default_extension, c.extension);
  }
}

// The dialog opens in the folder asked for, with the suggested name.
TEST(FilePickers, ASaveDialogOpensInTheFolderGiven) {
  // The answer already ends in .tvd3, so it comes back unchanged and gains no second extension.
  ScriptedDialogs dialogs({std::vector<fs::path>{"/races/june/copy.tvd3"}});
  EXPECT_EQ(pick_save_path(dialogs, nullptr, "race.tvd3", SaveKind::Document, "/races/june"),
            fs::path("/races/june/copy.tvd3"));
  const auto request = std::get<platform::SaveRequest>(dialogs.records().at(0).request);
  EXPECT_EQ(request.folder, fs::path("/races/june"));
  EXPECT_EQ(request.suggested_name, "race.tvd3");
}

// Three calls use the answers in order: the empty list cancels the save, the two-path list answers
// the first open, and the third call finds no answer left.
TEST(FilePickers, CancelledDialogsGiveNothingAndAnOpenTakesTheFirstDocument) {
  ScriptedDialogs dialogs({std::vector<fs::path>{}, std::vector<fs::path>{"/d/a.tvd3", "/d/b.tvd2"}});
  EXPECT_FALSE(pick_save_path(dialogs, nullptr, "race.tvd3", SaveKind::Document));
  // Of the two paths returned, only the first is used; the .tvd2 one is ignored.
  EXPECT_EQ(pick_document_to_open(dialogs, nullptr), fs::path("/d/a.tvd3"));
  EXPECT_FALSE(pick_document_to_open(dialogs, nullptr));  // nothing scripted: cancelled
  // Record 0 is the cancelled save, so record 1 is the open dialog that was answered.
  const auto open = std::get<platform::OpenRequest>(dialogs.records().at(1).request);
  ASSERT_EQ(open.filters.size(), 1u);
  EXPECT_EQ(open.filters[0].name, "Orvan documents (*.tvd3, *.tvd2)");
  EXPECT_EQ(open.filters[0].patterns, (std::vector<std::string>{"*.tvd3", "*.tvd2"}));
  EXPECT_FALSE(open.multiple);
  EXPECT_FALSE(open.folders);
}

TEST(FilePickers, MediaFilesAreTheVideoAudioAndImageTypes) {
  const auto& media = media_files_filter().patterns;
  // The media filter holds every video and audio pattern plus 31 further patterns.
  EXPECT_EQ(media.size(), video_files_filter().patterns.size() + audio_files_filter().patterns.size() + 31);
  // Only the order of the video patterns at the front is checked; where the audio patterns sit is
  // not.
  EXPECT_TRUE(std::equal(video_files_filter().patterns.begin(), video_files_filter().patterns.end(), media.begin()));
  for (const char* pattern : {"*.webm", "*.flac", "*.heic", "*.cr3", "*.erf"}) {
    // Streaming the pattern names the missing one when the check fails.
    EXPECT_NE(std::find(media.begin(), media.end(), pattern), media.end()) << pattern;
  }
  EXPECT_EQ(all_files_filter().patterns, std::vector<std::string>{"*.*"});
}

}  // namespace
}  // namespace tavio
