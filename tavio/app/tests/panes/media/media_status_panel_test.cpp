// The status panel on the offscreen GUI: messages in their colours, the status background,
// and what pressing each button does.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "media-ffmpeg/availability.h"
#include "tavio/app/panes/media/media_status_panel.h"
#include "tavio/app/tests/panes/media/gui_stage.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using testing::Bgr;
using testing::count_colour;
using testing::pixel_at;

// Draws the media pane's status panel alone on an offscreen GUI stage, one status kind per test.
// The tests check colours and the button's geometry in the readback, then click the button to see
// what request the panel returns. run_panel drives the frames and collects the requests.
// StubXdgOpen puts a logging xdg-open first on PATH, so the HEVC test can see which link the panel
// opens.
constexpr std::uint32_t kWidth = 400;
constexpr std::uint32_t kHeight = 300;
const present::Rect kBody{0, 0, kWidth, kHeight};

// Holds the last readback, every request the panel returned across all drawn frames, and the last
// item's rectangle.
struct PanelRun {
  std::vector<std::uint8_t> pixels;
  std::vector<present::StatusRequest> requests;
  present::Rect button;  // the last item's rectangle: the button, when there is one
};

// Draws three frames to settle. If asked, it then clicks the centre of the rectangle recorded on
// the last frame and draws four more frames. The pixels are replaced by the after-click readback,
// while requests from both runs accumulate, so a request returned before the click would also be
// counted.
PanelRun run_panel(testing::GuiStage& stage, const present::MediaPaneStatus& status, bool click_button) {
  PanelRun run;
  auto draw = [&] {
    if (auto request = draw_media_pane_status(*stage.fonts, kBody, status)) run.requests.push_back(*request);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    run.button = {min.x, min.y, max.x - min.x, max.y - min.y};
  };
  run.pixels = stage.frames(draw, 3);
  if (click_button) {
    stage.click(run.button.x + run.button.width / 2, run.button.y + run.button.height / 2);
    run.pixels = stage.frames(draw, 4);
  }
  return run;
}

TEST(MediaStatusPanel, MissingFileReadsCannotFindInOrangeAndLocateGivesThePath) {
  auto stage = testing::open_gui_stage(kWidth, kHeight);
  ASSERT_TRUE(stage);
  const present::MediaPaneStatus status =
      present::media_status::MissingFile{"Onboard camera", "GX020042.MP4", "/media/sailing/GX020042.MP4", false};
  const PanelRun shown = run_panel(*stage, status, false);
  EXPECT_TRUE(shown.requests.empty());
  // Orange text above the button, nothing orange below it; no status background.
  EXPECT_GT(count_colour(shown.pixels, kWidth, {230, 170, 60}, 0, 0, kWidth, std::uint32_t(shown.button.y), 40), 30);
  EXPECT_EQ(count_colour(shown.pixels, kWidth, {230, 170, 60}, 0, std::uint32_t(shown.button.y), kWidth, kHeight, 40),
            0);
  EXPECT_EQ(pixel_at(shown.pixels, kWidth, 2, 2), (Bgr{0, 0, 0}));
  // A 150-wide button in the 400-wide body is centred when its left edge sits at (400 − 150) / 2 =
  // 125.
  EXPECT_EQ(shown.button.width, 150);
  EXPECT_EQ(shown.button.height, 24);
  EXPECT_NEAR(shown.button.x, 125, 0.01);

  const PanelRun clicked = run_panel(*stage, status, true);
  ASSERT_EQ(clicked.requests.size(), 1u);
  EXPECT_EQ(clicked.requests[0],
            (present::StatusRequest{present::status_request::Relink{"/media/sailing/GX020042.MP4", false}}));
}

TEST(MediaStatusPanel, BackgroundOnlyWhereTheStatusHasOne) {
  auto stage = testing::open_gui_stage(kWidth, kHeight);
  ASSERT_TRUE(stage);
  const PanelRun loading = run_panel(*stage, present::media_status::Loading{}, false);
  // The loading status fills the body with its background. The next check counts 200
  // outline-coloured pixels in the top row between x 100 and 300, which is every pixel there.
  EXPECT_EQ(pixel_at(loading.pixels, kWidth, 200, 40), (Bgr{28, 28, 28}));
  // The outline, inside the body.
  EXPECT_EQ(count_colour(loading.pixels, kWidth, {55, 55, 55}, 100, 0, 300, 1, 3), 200);
  // Starting video has no background, so the same point stays black, and grey text shows between
  // rows 130 and 170.
  const PanelRun starting = run_panel(*stage, present::media_status::StartingVideo{}, false);
  EXPECT_EQ(pixel_at(starting.pixels, kWidth, 200, 40), (Bgr{0, 0, 0}));
  EXPECT_GT(count_colour(starting.pixels, kWidth, {120, 120, 120}, 0, 130, kWidth, 170, 30), 10);
}

TEST(MediaStatusPanel, NoFootageMediaButtonAsksForTheGroupsFiles) {
  auto stage = testing::open_gui_stage(kWidth, kHeight);
  ASSERT_TRUE(stage);
  // The request carries the group id from the status, not its label.
  const PanelRun clicked = run_panel(*stage, present::media_status::NoFootage{"Onboard camera", "grp-1"}, true);
  ASSERT_EQ(clicked.requests.size(), 1u);
  EXPECT_EQ(clicked.requests[0], (present::StatusRequest{present::status_request::OpenMediaGroups{"grp-1"}}));
  EXPECT_EQ(clicked.button.width, 130);
}

// A stand-in `xdg-open` first on PATH that logs its arguments.
class StubXdgOpen {
 public:
  // The process id in the directory name keeps test processes running at once from sharing a
  // script or log. The script appends each argument to the log on its own line, and owner_all
  // makes it executable.
  StubXdgOpen() : dir_(fs::temp_directory_path() / ("tavio-mediapane-xdg-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
    const fs::path script = dir_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log().string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    old_path_ = std::getenv("PATH");
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  // Puts PATH back and removes the script and its log.
  ~StubXdgOpen() {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  fs::path log() const { return dir_ / "log"; }
  // The logged lines once `expected` have come (waiting up to ten seconds), or what came.
  std::vector<std::string> lines(std::size_t expected) const {
    std::vector<std::string> all;
    // Rereads the whole log every 10 ms, up to 1000 times. With expected 0, the first read returns
    // at once.
    for (int i = 0; i < 1000; ++i) {
      all.clear();
      std::ifstream in(log());
      for (std::string line; std::getline(in, line);) all.push_back(line);
      if (all.size() >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return all;
  }

 private:
  fs::path dir_;
  std::string old_path_;
};

TEST(MediaStatusPanel, HevcButtonOpensOnlyThePackagePageOnceAndReturnsNothing) {
  auto stage = testing::open_gui_stage(kWidth, kHeight);
  ASSERT_TRUE(stage);
  StubXdgOpen xdg;
  // The message comes from the decoding layer; a link of its own in it is never opened.
  const std::string message = "no HEVC decoder (https://example.org/evil) — install " +
                              std::string(media::kHevcStoreLink);
  // The DecoderError button opens the store link itself, so the panel returns no request.
  const PanelRun run = run_panel(*stage, present::media_status::DecoderError{"Bow", message}, true);
  EXPECT_TRUE(run.requests.empty());
  EXPECT_EQ(run.button.width, 230);
  EXPECT_GT(count_colour(run.pixels, kWidth, {255, 90, 80}, 0, 0, kWidth, kHeight, 40), 30);
  EXPECT_EQ(xdg.lines(1), (std::vector<std::string>{std::string(media::kHevcStoreLink)}));
  // Opened once only: nothing more comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The log is read again after the 300 ms wait; a second open would have added a line.
  EXPECT_EQ(xdg.lines(0).size(), 1u);
}

}  // namespace
}  // namespace tavio
