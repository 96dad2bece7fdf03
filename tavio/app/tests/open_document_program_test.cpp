// The program opening a document as a user starts it: headless, with its report, its capture
// and the state it leaves for the next run; a document that cannot be opened; a report that
// cannot be written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tavio/app/frame_inputs.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/window_ui_render.h"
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
    const fs::path root = dir_ / "tmp" / "OrvanTavioEngine" / "colstore";
    if (!fs::exists(root)) return left;
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.is_directory()) left.push_back(entry.path());
    }
    return left;
  }

  fs::path dir_;
};

// The share of `reference`'s pixels in rows [top, bottom) that the capture has exactly alike.
double share_alike(const testing::PpmImage& capture, const testing::PpmImage& reference, std::uint32_t top,
                   std::uint32_t bottom, bool lit_only) {
  std::size_t counted = 0;
  std::size_t alike = 0;
  for (std::uint32_t y = top; y < bottom; ++y) {
    for (std::uint32_t x = 0; x < reference.width; ++x) {
      const std::uint8_t* r = reference.at(x, y);
      if (lit_only && r[0] < 128 && r[1] < 128 && r[2] < 128) continue;
      ++counted;
      const std::uint8_t* c = capture.at(x, y);
      alike += (c[0] == r[0] && c[1] == r[1] && c[2] == r[2]) ? 1 : 0;
    }
  }
  return counted == 0 ? 0.0 : static_cast<double>(alike) / static_cast<double>(counted);
}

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

  // The top bar reads the title and the initial playhead in the event's zone, exactly as the
  // window's own drawing of those texts looks; the welcome text is nowhere.
  const testing::PpmImage capture = testing::read_ppm(dir_ / "shot.ppm");
  ASSERT_EQ(capture.width, 1280u);
  auto model = present::load_presentation_model(kSource / "samples" / "race.tvd3", {});
  ASSERT_TRUE(model.ok()) << model.error();
  FrameInputs opened;
  opened.document_open = true;
  opened.document_title = "Fjord Runner";
  opened.playhead_text = playhead_text(model->timeline.initial_playhead(), model->timeline.zone);
  // The sample's race is sailed off Kiel in June: Berlin's summer time.
  EXPECT_EQ(opened.playhead_text->substr(0, 11), "2024-06-15 ");
  EXPECT_EQ(opened.playhead_text->substr(21), " +02:00") << *opened.playhead_text;
  ASSERT_TRUE(testing::render_window_ui(opened, 1280, 760, dir_, "opened"));
  const testing::PpmImage reference = testing::read_ppm(dir_ / "opened.ppm");
  const auto bar = static_cast<std::uint32_t>(kTopBarHeight);
  EXPECT_EQ(share_alike(capture, reference, 0, bar, false), 1.0);
  ASSERT_TRUE(testing::render_window_ui(FrameInputs{}, 1280, 760, dir_, "welcome"));
  const testing::PpmImage welcome = testing::read_ppm(dir_ / "welcome.ppm");
  EXPECT_LT(share_alike(capture, welcome, bar, 760, true), 0.2);
  EXPECT_GT(share_alike(welcome, welcome, bar, 760, true), 0.99);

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
  EXPECT_NE(r.err.find("[dialog] Could not open document: nothere.tvd3\n\nread nothere.tvd3: No such file or directory\n"),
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
