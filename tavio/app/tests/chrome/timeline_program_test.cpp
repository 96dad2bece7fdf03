// The timeline strip in the program's own capture of the sample race: the playhead, the legs,
// the missing onboard video and the photo, and none of them once the window's timeline is
// hidden.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "present/presentation_model.h"
#include "present/timeline/timeline_geometry.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {
namespace timeline_program_test {

namespace fs = std::filesystem;

const fs::path kSource = TAVIO_SOURCE_DIR;
// 2024-06-15T10:45:00Z, where the run starts the playhead.
constexpr double kStart = 1718448300;
// The strip's panel leaves this margin on either side of the window.
constexpr float kPanelMarginX = 8;

// What the strip shows in a capture: the tallest playhead-red column near the playhead, the
// legs' fills, the missing video where it would play, and how much of the photo's place is green.
struct StripPixels {
  int playhead_run = 0;
  std::size_t upwind = 0;
  std::size_t downwind = 0;
  std::size_t missing_inside = 0;
  std::size_t missing_outside = 0;
  std::size_t photo_green = 0;
};

class TimelineProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-timeline-program-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    auto model = present::load_presentation_model(kSource / "samples" / "race.tvd3", {});
    ASSERT_TRUE(model.ok()) << model.error();
    model_ = std::move(*model);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A two-second offscreen run of the sample from 10:45Z; its capture.
  testing::PpmImage capture() {
    const testing::ProgramRun run = testing::run_tavio(
        {"--offscreen", "--secs", "2", "--start", "2024-06-15T10:45:00Z", "--capture", "shot", "--capture-dir",
         dir_.string(), "samples/race.tvd3"},
        dir_, {"ORVAN_TAVIO_STATE_DIR=" + dir_.string(), "TMPDIR=" + (dir_ / "tmp").string()}, {}, kSource);
    EXPECT_EQ(run.code, 0) << run.err;
    return testing::read_ppm(dir_ / "shot.ppm");
  }

  // The strip as the window lays it out: across the window inside its margins, above the
  // transport bar at the bottom.
  StripPixels read_strip(const testing::PpmImage& image) const {
    const present::TimelineModel& timeline = model_.timeline;
    const float width = static_cast<float>(image.width) - 2 * kPanelMarginX;
    const present::TimelineGeometry g = present::timeline_geometry(kPanelMarginX, 0, width, timeline.bands.size(), false);
    const present::TimelineView view{timeline.default_view.lo, timeline.default_view.hi};
    auto x_of = [&](double t) { return static_cast<std::uint32_t>(present::x_of_time(g, view, t)); };
    const std::uint32_t top = image.height - static_cast<std::uint32_t>(g.height()) - 40;
    StripPixels pixels;
    const std::uint32_t px = x_of(kStart);
    for (std::uint32_t x = px - 2; x <= px + 2; ++x) {
      int run = 0;
      for (std::uint32_t y = top; y < image.height; ++y) {
        const std::uint8_t* p = image.at(x, y);
        run = p[0] >= 180 && p[1] <= 60 && p[2] <= 60 ? run + 1 : 0;
        pixels.playhead_run = std::max(pixels.playhead_run, run);
      }
    }
    pixels.upwind = image.count_near(82, 82, 136, 2, top, image.height);
    pixels.downwind = image.count_near(136, 98, 59, 2, top, image.height);
    const present::CoverageBand& onboard = timeline.bands.at(0);
    const present::TimeRange missing = onboard.unresolved.at(0);
    pixels.missing_inside = image.count_near(147, 53, 53, 2, top, image.height, x_of(missing.start), x_of(missing.end) + 1);
    pixels.missing_outside = image.count_near(147, 53, 53, 2, top, image.height, 0, x_of(missing.start) - 2) +
                             image.count_near(147, 53, 53, 2, top, image.height, x_of(missing.end) + 3);
    // The photo's tick lies over the red stretch; the line of the comment made at the same
    // second is drawn over it, so its columns are green, not exactly the tick's colour.
    const std::uint32_t photo = x_of(onboard.stills.at(0));
    for (std::uint32_t y = top; y < image.height; ++y) {
      for (std::uint32_t x = photo - 3; x <= photo + 3; ++x) {
        const std::uint8_t* p = image.at(x, y);
        pixels.photo_green += p[0] <= 60 && p[1] >= 170 && p[2] <= 60 ? 1 : 0;
      }
    }
    return pixels;
  }

  fs::path dir_;
  present::PresentationModel model_;
};

TEST_F(TimelineProgramTest, TheCaptureShowsTheStripAndNothingOfItOnceHidden) {
  const present::TimelineModel& timeline = model_.timeline;
  ASSERT_FALSE(timeline.bands.empty());
  ASSERT_FALSE(timeline.bands[0].unresolved.empty());
  ASSERT_FALSE(timeline.bands[0].stills.empty());
  // The sample's second onboard video is missing: 25 minutes from 12:40:50 local time.
  EXPECT_EQ(timeline.format_clock_hm(timeline.bands[0].unresolved[0].start), "12:40");
  EXPECT_EQ(timeline.format_clock_hm(timeline.bands[0].unresolved[0].end), "13:05");

  const testing::PpmImage shown = capture();
  ASSERT_EQ(shown.width, 1280u);
  const StripPixels strip = read_strip(shown);
  EXPECT_GT(strip.playhead_run, 40);
  EXPECT_GT(strip.upwind, 500u);
  EXPECT_GT(strip.downwind, 500u);
  EXPECT_GT(strip.missing_inside, 500u);
  EXPECT_EQ(strip.missing_outside, 0u);
  EXPECT_GE(strip.photo_green, 8u);

  // The window's timeline hidden in the stored state: the next run shows none of it.
  AppState saved = load_app_state_from(dir_);
  ASSERT_EQ(saved.windows.size(), 1u);
  saved.windows[0].timeline = TimelineVisibility::Hidden;
  save_app_state_to(saved, dir_);
  const testing::PpmImage hidden = capture();
  ASSERT_EQ(hidden.width, 1280u);
  EXPECT_GT(hidden.lit(hidden.height - 30, hidden.height), 50u);  // the transport bar is still drawn
  const StripPixels none = read_strip(hidden);
  EXPECT_LT(none.playhead_run, 10);
  EXPECT_EQ(none.upwind, 0u);
  EXPECT_EQ(none.downwind, 0u);
  EXPECT_EQ(none.missing_inside, 0u);
  EXPECT_EQ(none.photo_green, 0u);
}

}  // namespace timeline_program_test
}  // namespace
}  // namespace tavio
