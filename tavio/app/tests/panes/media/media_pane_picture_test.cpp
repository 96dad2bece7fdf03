// The media pane's picture through the window compositor, with clips made here: a flat
// 1080p clip of four colour bars fitted into a 4:3 body, and an equirectangular clip with one
// colour per longitude band seen at yaw 90. The sample race document is copied beside these
// clips under its own file names.

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <filesystem>

#include "gpu/readback.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "present/media_pane/media_pane_uniform.h"
#include "present/pipeline/span_failures.h"
#include "present/tests/support/compositor_reference.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/panes/media/media_pane.h"
#include "tavio/app/core/media_pane_source.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/tests/panes/media/gui_stage.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {
namespace media_pane_picture_test {

namespace fs = std::filesystem;
using testing::Bgr;
using testing::pixel_at;

// Builds two clips with ffmpeg, opens the sample race document beside them in a headless app,
// seeks playback and checks the pixels the media pane draws. The suite setup prepares the scratch
// directory once. Each test then gets a fresh app whose document has finished loading, and an
// offscreen target the size of the main window. Tests call show to seek and wait for the matching
// frame, then draw to render the pane into a 640 × 480 body at the target's origin and read it
// back. The flat test checks fixed pixel positions, the 360 test compares against a reference
// composite, and the HEVC test checks the error panel with the decoder disabled.
constexpr double kFlatTime = 1718447870.5;    // half a second into the onboard clip's span
constexpr double kSphereTime = 1718448750.5;  // and into the 360 clip's
constexpr float kBodyWidth = 640, kBodyHeight = 480;

// Flat-clip bar colours, left to right. With four 480-wide bars the clip is 1920 × 1080, and once
// fitted into the body each bar is 160 px wide.
const std::array<Bgr, 4> kBars = {Bgr{200, 50, 50}, Bgr{50, 200, 50}, Bgr{50, 50, 200}, Bgr{220, 220, 60}};

// A metric set with both gun lists emptied, handed to every draw so the pane is given no metrics.
present::MetricSet no_metrics() {
  present::MetricSet set;
  set.before_gun.clear();
  set.after_gun.clear();
  return set;
}

// Formats r, g and b as the 0xRRGGBB colour that ffmpeg's color source takes; {200, 50, 50} gives
// 0xC83232.
std::string colour_arg(const Bgr& c) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

// Solid colour sources side by side, tagged and converted as BT.709 limited range.
std::vector<std::string> bars_args(const std::vector<Bgr>& colours, int bar_width, int height) {
  // Each colour becomes its own two-second, 30 fps lavfi input, and its index label is added to
  // the filter chain so hstack joins them in order: four colours give [0][1][2][3]hstack=inputs=4.
  // The frame is bar_width × colours.size() wide, and -g 15 sets a keyframe interval of 15 frames.
  std::vector<std::string> args;
  std::string inputs;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    args.insert(args.end(), {"-f", "lavfi", "-i",
                             "color=c=" + colour_arg(colours[i]) + ":s=" + std::to_string(bar_width) + "x" +
                                 std::to_string(height) + ":r=30:d=2"});
    inputs += "[" + std::to_string(i) + "]";
  }
  args.insert(args.end(),
              {"-filter_complex",
               inputs + "hstack=inputs=" + std::to_string(colours.size()) +
                   ",scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
               "-c:v", "libx264", "-g", "15", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
               "bt709", "-color_range", "tv"});
  return args;
}

class MediaPanePictureTest : public ::testing::Test {
 protected:
  // Runs once for the suite. The directory path lives on the heap in a static so every test opens
  // the same copy, and overwrite_existing lets a rerun reuse a scratch directory left from before.
  // An ASSERT here returns only from this function.
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::path(media::test::scratch_dir()) / "media-pane-picture");
    fs::create_directories(*dir_ / "media");
    fs::copy_file(testing::sample_document(), *dir_ / "race.tvd3", fs::copy_options::overwrite_existing);
    const std::string flat = media::test::ffmpeg_fixture(
        ".mp4", bars_args({kBars.begin(), kBars.end()}, 480, 1080));
    const std::vector<Bgr> longitudes = {{230, 40, 40},  {230, 150, 40}, {200, 200, 40}, {60, 200, 60},
                                         {40, 190, 190}, {40, 80, 220},  {140, 60, 200}, {200, 60, 140}};
    // Eight 256 × 1024 bands make a 2048 × 1024 frame, the 2:1 shape of an equirectangular
    // picture, so each band covers 45° of longitude.
    const std::string sphere = media::test::ffmpeg_fixture(".mp4", bars_args(longitudes, 256, 1024));
    ASSERT_FALSE(flat.empty());
    ASSERT_FALSE(sphere.empty());
    // The document is opened from this directory, so the clips go into its media folder under
    // these names rather than the fixture's own paths.
    fs::copy_file(flat, *dir_ / "media" / "GX010042.MP4", fs::copy_options::overwrite_existing);
    fs::copy_file(sphere, *dir_ / "media" / "VID_360_0007.MP4", fs::copy_options::overwrite_existing);
  }
  static void TearDownTestSuite() { delete dir_; }

  // Order matters: the app resumes, the document opens and loading settles (its stderr captured
  // and dropped), then the test waits for the document's workers. Only after that is the readback
  // target sized to the main window's surface.
  void SetUp() override {
    ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
    run_ = std::make_unique<testing::HeadlessApp>("tavio-media-pane-picture");
    run_->resume();
    open_document(app(), *dir_ / "race.tvd3", false);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(run_->settle_load());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app().document);
    ASSERT_TRUE(run_->turn_until([](App& a) { return a.document->workers_done->load(); }));
    DocumentWindow& window = main_window();
    target_ = testing::stage_target(*app().gpu->gl->device(), window.surface_config.width,
                                    window.surface_config.height);
    ASSERT_TRUE(target_);
  }

  App& app() { return run_->app(); }
  DocumentWindow& main_window() { return app().windows.at(*app().main_window); }

  // Returns the first media leaf in the main window's layout that shows key. With none it records
  // a failure and returns 0.
  std::uint64_t pane_of(const std::string& key) {
    for (const present::PaneEntry& leaf : main_window().layout.leaves()) {
      if (leaf.content.is_media() && leaf.content.media() == key) return leaf.pane;
    }
    ADD_FAILURE() << "no pane shows " << key;
    return 0;
  }

  // The seek generation is read right after seeking, so the wait ends only on a frame shown for
  // this seek and not on one left from setup. EXPECT rather than ASSERT lets the caller go on and
  // fail on the pixels instead.
  PlaybackSession& show(const std::string& key, double t) {
    seek_playback(app(), t);
    const std::uint64_t generation = app().document->clock.seek_generation;
    PlaybackSession& session = *session_for_group(*app().document, key);
    EXPECT_TRUE(run_->turn_until(
        [&](App&) { return session.shown_frame && session.shown_generation == generation; }));
    return session;
  }

  // Runs two GUI passes into target_ with the pane body at the origin and returns the readback.
  // Its rows are target_->width() pixels long, which is why the tests pass that width to pixel_at.
  std::vector<std::uint8_t> draw(std::uint64_t pane, const std::string& key) {
    return testing::stage_passes(*main_window().gui, *app().gpu->gl->device(), *target_, [&] {
      std::vector<Action> actions;
      draw_media_pane(app(), *app().main_window, pane, key, {0, 0, kBodyWidth, kBodyHeight}, no_metrics(), actions);
    }, 2);
  }

  // Allocated in SetUpTestSuite and deleted in TearDownTestSuite.
  static fs::path* dir_;
  std::unique_ptr<testing::HeadlessApp> run_;
  std::shared_ptr<gpu::Texture> target_;
};

fs::path* MediaPanePictureTest::dir_ = nullptr;

// Compares each channel's absolute difference with tolerance; all three must pass.
bool near(const Bgr& a, const Bgr& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST_F(MediaPanePictureTest, AFlatFrameSitsInItsFittedRectangleInsideTheOutline) {
  const std::string key = "MediaGroup_onboard";
  show(key, kFlatTime);
  const auto pixels = draw(pane_of(key), key);
  const std::uint32_t width = target_->width();
  // 1920 × 1080 in 640 × 480: 640 × 360 at y 60; each bar 160 wide.
  for (std::size_t bar = 0; bar < kBars.size(); ++bar) {
    // The three rows lie near the top, in the middle and near the bottom of the 60–420 picture
    // band. The x values are each bar's centre: 80, 240, 400, 560.
    for (std::uint32_t y : {70u, 240u, 410u}) {
      const std::uint32_t x = std::uint32_t(80 + 160 * bar);
      const Bgr p = pixel_at(pixels, width, x, y);
      EXPECT_TRUE(near(p, kBars[bar], 6)) << bar << " at " << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
    }
  }
  // Above and below the picture: black inside the outline, the outline on the body's edge.
  EXPECT_EQ(pixel_at(pixels, width, 320, 30), (Bgr{0, 0, 0}));
  // Row 58 is two rows above the picture's top edge at 60, and row 61 is one row inside it, so the
  // fitted rectangle is pinned to within a few pixels.
  EXPECT_EQ(pixel_at(pixels, width, 320, 58), (Bgr{0, 0, 0}));
  EXPECT_TRUE(near(pixel_at(pixels, width, 100, 61), kBars[0], 6));
  EXPECT_EQ(pixel_at(pixels, width, 320, 450), (Bgr{0, 0, 0}));
  const Bgr outline{60, 60, 60};
  // Outline samples: the top and bottom rows at mid-width, and the left and right columns at row
  // 30, all on the body's border.
  for (auto [x, y] : {std::pair{320u, 0u}, std::pair{320u, 479u}, std::pair{0u, 30u}, std::pair{639u, 30u}}) {
    const Bgr p = pixel_at(pixels, width, x, y);
    EXPECT_TRUE(near(p, outline, 3)) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
  }
}

TEST_F(MediaPanePictureTest, AnEquirectangularPaneAtYawNinetyShowsTheReferenceView) {
  const std::string key = "MediaGroup_360";
  const std::uint64_t pane = pane_of(key);
  // The yaw is set on the layout's view before showing and drawing, so both the pane and the
  // reference uniform below use yaw 90.
  present::View360* view = main_window().layout.view360_mut(pane);
  ASSERT_NE(view, nullptr);
  view->yaw = 90;
  PlaybackSession& session = show(key, kSphereTime);
  ASSERT_EQ(session_effective_projection(session), datasource::ProjectionKind::Equirectangular);
  const auto pixels = draw(pane, key);
  const std::uint32_t width = target_->width();

  // The reference is built from the very frame the pane drew, read as a CPU frame; a frame held in
  // other storage fails here.
  const auto* frame = dynamic_cast<const media::MfCpuFrame*>(session.shown_frame->storage.get());
  ASSERT_NE(frame, nullptr);
  // The uniform input repeats what the pane is given: the body size, the track's colour id, the
  // projection, the view, and the clip's 2:1 aspect (2048 / 1024).
  present::MediaPaneUniformInput input;
  input.picture_width_px = kBodyWidth;
  input.picture_height_px = kBodyHeight;
  input.color_id = session.tracks[0].current->color_id;
  input.effective = datasource::ProjectionKind::Equirectangular;
  input.view = *view;
  input.aspect = 2.0f;
  const present::PaneUniform uniform = present::media_pane_uniform(input);
  const auto reference = present::testing::reference_composite(
      uniform, present::testing::reference_track(*frame, 2048, 1024), nullptr, std::uint32_t(kBodyWidth),
      std::uint32_t(kBodyHeight));
  int checked = 0, within = 0;
  // Samples every 16 px starting 8 px in, which gives 39 columns by 29 rows, 1131 points. A point
  // passes when every channel lies inside the reference's range scaled to 0–255, widened by floor
  // and ceil and by 3 more on either side. With 1131 points, 1131 × 97 / 100 = 1097 must pass, so
  // up to 34 may miss.
  for (std::uint32_t y = 8; y < kBodyHeight - 8; y += 16) {
    for (std::uint32_t x = 8; x < kBodyWidth - 8; x += 16) {
      const auto range = reference.colour_range(x, y);
      const Bgr p = pixel_at(pixels, width, x, y);
      const int got[3] = {p.r, p.g, p.b};
      bool ok = true;
      for (int c = 0; c < 3; ++c) {
        ok = ok && got[c] >= std::floor(range[0][c] * 255) - 3 && got[c] <= std::ceil(range[1][c] * 255) + 3;
      }
      ++checked;
      within += ok;
    }
  }
  // Band edges may fall either way between two samples.
  EXPECT_GE(within, checked * 97 / 100) << within << " of " << checked;
  // Straight ahead at yaw 90 lies a quarter of the way around from the frame's centre.
  const auto centre = reference.at(320, 240);
  const Bgr p = pixel_at(pixels, width, 320, 240);
  EXPECT_NEAR(p.r, centre[0] * 255, 4);
  EXPECT_NEAR(p.g, centre[1] * 255, 4);
  EXPECT_NEAR(p.b, centre[2] * 255, 4);
}

TEST(MediaPaneHevcTest, WithoutAnHevcDecoderThePaneShowsTheRedErrorAndTheButton) {
  // Uses its own scratch directory and app outside the fixture. An HEVC clip is copied under the
  // onboard clip's name, so the onboard group's session must decode HEVC.
  const fs::path dir = fs::path(media::test::scratch_dir()) / "media-pane-hevc";
  fs::create_directories(dir / "media");
  fs::copy_file(testing::sample_document(), dir / "race.tvd3", fs::copy_options::overwrite_existing);
  const std::string hevc = media::test::ffmpeg_fixture(
      ".mp4", {"-f", "lavfi", "-i", "color=c=0x3070C0:s=320x180:r=30:d=2", "-c:v", "libx265", "-x265-params",
               "log-level=error", "-pix_fmt", "yuv420p", "-tag:v", "hvc1"});
  ASSERT_FALSE(hevc.empty());
  fs::copy_file(hevc, dir / "media" / "GX010042.MP4", fs::copy_options::overwrite_existing);
  ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
  // Set for the whole test: a decoder opened again without it would clear the failure.
  struct NoHevc {
    // The destructor unsets the variable on every exit from the test, including an ASSERT's early
    // return.
    NoHevc() { ::setenv("ORVAN_MF_NO_HEVC", "1", 1); }
    ~NoHevc() { ::unsetenv("ORVAN_MF_NO_HEVC"); }
  } no_hevc;
  testing::HeadlessApp run("tavio-media-pane-hevc");
  run.resume();
  open_document(run.app(), dir / "race.tvd3", false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run.settle_load());
  App& app = run.app();
  ASSERT_TRUE(run.turn_until([](App& a) { return a.document->workers_done->load(); }));
  seek_playback(app, kFlatTime);
  PlaybackSession& session = *session_for_group(*app.document, "MediaGroup_onboard");
  // Waits until the session reports a span failure; stderr is captured around the wait so the
  // decoder's error output stays out of the test log.
  const bool failed = run.turn_until([&](App&) { return !present::snapshot_failures(session.span_failures).empty(); });
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(failed);

  DocumentWindow& window = app.windows.at(*app.main_window);
  // The pane drawn is the layout's first leaf.
  std::uint64_t pane = window.layout.leaves().at(0).pane;
  const auto target = testing::stage_target(*app.gpu->gl->device(), window.surface_config.width,
                                            window.surface_config.height);
  ASSERT_TRUE(target);
  present::Rect button;
  const auto pixels = testing::stage_passes(*window.gui, *app.gpu->gl->device(), *target, [&] {
    std::vector<Action> actions;
    draw_media_pane(app, *app.main_window, pane, "MediaGroup_onboard", {0, 0, kBodyWidth, kBodyHeight}, no_metrics(),
                    actions);
    // The last item the pane draws is read as the button's rectangle.
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    button = {min.x, min.y, max.x - min.x, max.y - min.y};
  }, 2);
  // At least 50 pixels near the error red, with tolerance 40, must lie in the body above the
  // button.
  EXPECT_GT(testing::count_colour(pixels, target->width(), {255, 90, 80}, 0, 0, std::uint32_t(kBodyWidth),
                                  std::uint32_t(button.y), 40),
            50);
  // The button is 230 × 24 and centred, so its middle sits at x 320, half the body's width.
  EXPECT_EQ(button.width, 230);
  EXPECT_EQ(button.height, 24);
  EXPECT_NEAR(button.x + button.width / 2, kBodyWidth / 2, 0.01);
}

}  // namespace media_pane_picture_test
}  // namespace
}  // namespace tavio
