// The real program started at a chosen instant shows the onboard video's frame of that instant:
// the clock burnt into the sample's frames, read back from the window's capture, tells which
// frame the media pane presented.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/program_run.h"
#include "tools/sample_race/clock_digits.h"

namespace tavio {
namespace {
namespace playback_program_test {

namespace fs = std::filesystem;
namespace cd = tools::clock_digits;

const fs::path kSource = TAVIO_SOURCE_DIR;

struct PictureBox {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

bool same_colour(const std::uint8_t* a, const std::uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The picture letterboxed in the left pane's body: the rows and columns around the body's
// centre that differ from the body's fill, which its top row shows.
std::optional<PictureBox> left_pane_picture(const testing::PpmImage& shot, std::uint32_t body_top,
                                            std::uint32_t body_bottom) {
  const std::uint32_t cx = shot.width / 4;
  const std::uint32_t cy = (body_top + body_bottom) / 2;
  const std::uint8_t* fill = shot.at(cx, body_top);
  PictureBox box;
  box.top = body_top;
  while (box.top < cy && same_colour(shot.at(cx, box.top), fill)) ++box.top;
  box.bottom = body_bottom;
  while (box.bottom > cy && same_colour(shot.at(cx, box.bottom - 1), fill)) --box.bottom;
  box.left = 0;
  while (box.left < cx && same_colour(shot.at(box.left, cy), fill)) ++box.left;
  box.right = shot.width / 2;
  while (box.right > cx && same_colour(shot.at(box.right - 1, cy), fill)) --box.right;
  if (box.bottom - box.top < 90 || box.right - box.left < 160) return std::nullopt;
  return box;
}

struct StartedAt {
  testing::ProgramRun run;
  testing::PpmImage shot;
};

StartedAt run_from(const fs::path& dir, const std::string& start) {
  fs::create_directories(dir);
  StartedAt result;
  // The playhead stays where it started, since nothing presses play. A machine busy enough to
  // keep the decoders from starting within the first run's seconds gets one longer run: what is
  // checked is which frame is shown, not how soon.
  for (const char* seconds : {"8", "20"}) {
    result.run = testing::run_tavio({"--offscreen", "--start", start, "--secs", seconds, "--capture", "shot",
                                     "--capture-dir", dir.string(), "samples/race.tvd3"},
                                    dir, {"ORVAN_TAVIO_STATE_DIR=" + (dir / "state").string()}, {}, kSource);
    if (result.run.out.find("\n  Onboard camera: presented=0 ") == std::string::npos) break;
  }
  if (fs::exists(dir / "shot.ppm")) result.shot = testing::read_ppm(dir / "shot.ppm");
  return result;
}

TEST(PlaybackProgramTest, EachStartShowsTheOnboardFrameOfItsInstant) {
  const fs::path dir = fs::temp_directory_path() / ("tavio-playback-program-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // Two starts ten seconds apart inside the onboard clip, one after the other (side by side
  // they would slow each other's decoders on a small machine).
  const double first_start = 1718447885.0;  // 2024-06-15T10:38:05Z
  const StartedAt runs[] = {run_from(dir / "a", "2024-06-15T10:38:05Z"), run_from(dir / "b", "2024-06-15T10:38:15Z")};

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const StartedAt& r = runs[i];
    ASSERT_EQ(r.run.code, 0) << r.run.err;
    EXPECT_NE(r.run.out.find("\n  Onboard camera: presented=1 "), std::string::npos) << r.run.out;
    ASSERT_EQ(r.shot.width, 1280u);
    // The media panes' bodies lie between their header strips and the timeline.
    const std::optional<PictureBox> box = left_pane_picture(r.shot, 70, 640);
    ASSERT_TRUE(box);
    const cd::BrightnessView view{r.shot.at(box->left, box->top) + 1, int(box->right - box->left),
                                  int(box->bottom - box->top), std::ptrdiff_t(r.shot.width) * 3, 3};
    const std::optional<double> shown = cd::read_clock(view, cd::kOnboardClock);
    ASSERT_TRUE(shown) << "box " << box->left << "," << box->top << " " << box->right << "," << box->bottom;
    const double expected = first_start + 10.0 * i;
    const double frame_time = cd::time_near(*shown, expected);
    // The frame on screen at a paused playhead is the one that starts at or before it, less than
    // a frame (1/30 s) earlier.
    EXPECT_LE(frame_time, expected + 1e-3);
    EXPECT_GT(frame_time, expected - 1.0 / 30.0 - 1e-3);
  }
  fs::remove_all(dir);
}

}  // namespace playback_program_test
}  // namespace
}  // namespace tavio
