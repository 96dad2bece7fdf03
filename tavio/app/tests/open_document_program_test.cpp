// The program opening a document as a user starts it: headless, with its report, its capture
// and the state it leaves for the next run; a document that cannot be opened; a report that
// cannot be written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tavio/app/chrome/window_pass_inputs.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/menu_bar_pixels.h"
#include "present/layout/layout.h"
#include "present/presentation_model.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;

const fs::path kSource = TAVIO_SOURCE_DIR;

class OpenDocumentProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-open-program-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
  }
  void TearDown() override { fs::remove_all(dir_); }

  ProgramRun run(const std::vector<std::string>& args, std::optional<int> stdout_fd = {},
                 const fs::path& cwd = kSource) {
    return testing::run_tavio(args, dir_, {"ORVAN_TAVIO_STATE_DIR=" + dir_.string(), "TMPDIR=" + (dir_ / "tmp").string()},
                              stdout_fd, cwd);
  }

  // The column store's instance folders left in the temporary folder.
  std::vector<fs::path> colstore_instances() const {
    std::vector<fs::path> left;
    const fs::path root = dir_ / "tmp" / ("OrvanTavioEngine-" + std::to_string(::getuid())) / "colstore";
    if (!fs::exists(root)) return left;
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.is_directory()) left.push_back(entry.path());
    }
    return left;
  }

  fs::path dir_;
};

TEST_F(OpenDocumentProgramTest, SampleOpensIntoTheWindowAndItsStateIsRestoredNextRun) {
  const ProgramRun first = run({"--offscreen", "--secs", "2", "--capture", "shot", "--capture-dir", dir_.string(),
                                "samples/race.tvd3"});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("\ndocument: Fjord Runner (samples/race.tvd3)\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("\nsources: 2 (2 decoding, 0 parked)\n  Onboard camera: presented="), std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("\n  360 camera: presented="), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("PARKED"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("\n  unresolved media: /media/sailing/2024-06-15/GX020042.MP4\n"), std::string::npos)
      << first.out;

  // The transport bar fills the bottom rows; the menu bar runs across the top and the missing
  // sample file is announced right below it in its warning colour (nowhere between it and the
  // timeline, whose maneuver markers share that hue); the bar the window once had across its
  // top is gone.
  const testing::PpmImage capture = testing::read_ppm(dir_ / "shot.ppm");
  ASSERT_EQ(capture.width, 1280u);
  ASSERT_EQ(capture.height, 760u);
  EXPECT_TRUE(testing::menu_bar_fills_top_rows(capture, 20));
  EXPECT_EQ(testing::lit_words_in_top_rows(capture, 20), 6);
  EXPECT_GT(capture.count_near(230, 170, 60, 40, 20, 50), 20u);
  EXPECT_EQ(capture.count_near(230, 170, 60, 40, 50, 620), 0u);
  EXPECT_EQ(capture.count(38, 38, 42, 0, 34), 0u);
  EXPECT_GT(capture.lit(730, 760), 50u);
  auto model = present::load_presentation_model(kSource / "samples" / "race.tvd3", {});
  ASSERT_TRUE(model.ok()) << model.error();
  const std::string readout = playhead_text(model->timeline.initial_playhead(), model->timeline.zone);
  // The sample's race is sailed off Kiel in June: Berlin's summer time.
  EXPECT_EQ(readout.substr(0, 11), "2024-06-15 ");
  EXPECT_EQ(readout.substr(21), " +02:00") << readout;

  // The state names the document by its absolute path and remembers the media pane.
  const AppState saved = load_app_state_from(dir_);
  ASSERT_FALSE(saved.recent.empty());
  EXPECT_EQ(saved.recent[0], (kSource / "samples" / "race.tvd3").string());
  ASSERT_EQ(saved.windows.size(), 1u);
  ASSERT_TRUE(saved.windows[0].layout);
  const present::Layout restored = present::Layout::from_persisted_with_media(
      *saved.windows[0].layout, {{"MediaGroup_onboard", "Onboard camera"}, {"MediaGroup_360", "360 camera"}});
  ASSERT_FALSE(restored.leaves().empty());
  EXPECT_EQ(restored.leaves()[0].content, present::PaneContent::media("MediaGroup_onboard"));

  // The next run without a document keeps that window and its layout, and opens it again.
  const ProgramRun second = run({"--offscreen", "--secs", "0.5"});
  ASSERT_EQ(second.code, 0) << second.err;
  const AppState again = load_app_state_from(dir_);
  ASSERT_EQ(again.windows.size(), 1u);
  EXPECT_EQ(again.windows[0].layout, saved.windows[0].layout);
  EXPECT_EQ(again.windows[0].frame, saved.windows[0].frame);
  EXPECT_EQ(again.recent, saved.recent);
}

TEST_F(OpenDocumentProgramTest, MissingDocumentIsReportedAndTheRunEndsNormally) {
  const ProgramRun r = run({"--offscreen", "--secs", "1", "nothere.tvd3"}, {}, dir_);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[tavio] open failed: read nothere.tvd3: No such file or directory\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("[dialog] Could not open document: nothere.tvd3\\n\\nread nothere.tvd3: No such file or directory\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("\nno document open\n"), std::string::npos) << r.out;
}

TEST_F(OpenDocumentProgramTest, ReportThatCannotBeWrittenStillCleansUp) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const ProgramRun r = run({"--offscreen", "--secs", "0.5", "samples/race.tvd3"}, full);
  ::close(full);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("error: failed writing to stdout: No space left on device\n"), std::string::npos) << r.err;
  EXPECT_TRUE(colstore_instances().empty());

  // A reader that has gone away ends the run quietly with 0, cleaned up as well.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const ProgramRun closed = run({"--offscreen", "--secs", "0.5", "samples/race.tvd3"}, fds[1]);
  ::close(fds[1]);
  EXPECT_EQ(closed.code, 0) << closed.err;
  EXPECT_EQ(closed.err.find("error:"), std::string::npos) << closed.err;
  EXPECT_TRUE(colstore_instances().empty());
}

}  // namespace
}  // namespace tavio
