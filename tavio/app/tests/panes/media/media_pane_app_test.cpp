// The media pane drawn in a headless application with the sample race open: the onboard
// camera's frame at the playhead through the window compositor, the photo, the missing file's
// status, the metrics overlay and its drag.

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <optional>

#include "gpu/readback.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/compositor.h"
#include "tavio/app/panes/media/media_pane.h"
#include "tavio/app/core/media_pane_source.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/tests/panes/media/gui_stage.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tools/sample_race/clock_digits.h"

namespace tavio {
namespace {

using testing::Bgr;
using testing::count_colour;
using testing::pixel_at;

constexpr const char* kOnboard = "MediaGroup_onboard";
constexpr double kVideoTime = 1718447900.0;    // inside GX010042.MP4
constexpr double kMissingTime = 1718448300.0;  // inside the missing GX020042.MP4, no other file
constexpr double kPhotoTime = 1718448785.0;    // IMG_0815.JPG, over the missing file's stretch
constexpr float kBodyWidth = 640, kBodyHeight = 360;

present::MetricSet no_metrics() {
  present::MetricSet set;
  set.before_gun.clear();
  set.after_gun.clear();
  return set;
}

class MediaPaneAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
    run_ = std::make_unique<testing::HeadlessApp>("tavio-media-pane");
    run_->open_sample();
    ASSERT_TRUE(run_->turn_until([](App& app) { return app.document->workers_done->load(); }));
    DocumentWindow& window = main_window();
    pane_ = window.layout.leaves().at(0).pane;
    ASSERT_EQ(window.layout.content_of(pane_)->media(), kOnboard);
    target_ = testing::stage_target(*app().gpu->gl->device(), window.surface_config.width,
                                    window.surface_config.height);
    ASSERT_TRUE(target_);
  }

  App& app() { return run_->app(); }
  DocumentWindow& main_window() { return app().windows.at(*app().main_window); }

  // Seeks and runs turns until the group shows a frame of this seek.
  void show_time(double t, const char* key = kOnboard) {
    seek_playback(app(), t);
    const std::uint64_t generation = app().document->clock.seek_generation;
    const PlaybackSession& s = *session_for_group(*app().document, key);
    ASSERT_TRUE(run_->turn_until([&](App&) { return s.shown_frame && s.shown_generation == generation; })) << t;
  }

  // GUI passes of the main window drawing only the pane over (0, 0, 640, 360); the last one's
  // pixels.
  std::vector<std::uint8_t> draw_pane(const present::MetricSet& metrics, int passes = 2) {
    return draw_pane_of(pane_, kOnboard, metrics, passes);
  }
  std::vector<std::uint8_t> draw_pane_of(std::uint64_t pane, const std::string& key, const present::MetricSet& metrics,
                                         int passes) {
    return testing::stage_passes(*main_window().gui, *app().gpu->gl->device(), *target_, [&] {
      draw_media_pane(app(), *app().main_window, pane, key, {0, 0, kBodyWidth, kBodyHeight}, metrics, actions_);
    }, passes);
  }

  std::uint32_t width() const { return target_->width(); }

  std::unique_ptr<testing::HeadlessApp> run_;
  std::uint64_t pane_ = 0;
  std::shared_ptr<gpu::Texture> target_;
  // The actions the passes appended.
  std::vector<Action> actions_;
};


TEST_F(MediaPaneAppTest, TheFrameAtThePlayheadCarriesThePlayheadsClock) {
  show_time(kVideoTime);
  const auto pixels = draw_pane(no_metrics());
  ASSERT_FALSE(pixels.empty());
  namespace cd = tools::clock_digits;
  // The picture fills the 16:9 body; its clock is read from the green channel.
  const cd::BrightnessView view{pixels.data() + 1, int(kBodyWidth), int(kBodyHeight), std::ptrdiff_t(width()) * 4, 4};
  const std::optional<double> shown = cd::read_clock(view, cd::kOnboardClock);
  ASSERT_TRUE(shown);
  EXPECT_NEAR(cd::time_near(*shown, kVideoTime), app().document->clock.now(), 0.1);
  // The compositor's entry for the pane was made and bound.
  auto* compositor = main_window().gui->resources().get<CompositorResources>();
  ASSERT_NE(compositor, nullptr);
  ASSERT_TRUE(compositor->panes.count(pane_));
  EXPECT_TRUE(compositor->panes.at(pane_).bind_group);
}

TEST_F(MediaPaneAppTest, AMissingFileReadsCannotFindOverLocate) {
  show_time(kVideoTime);
  seek_playback(app(), kMissingTime);
  run_->turn();
  const auto pixels = draw_pane(no_metrics());
  actions_.clear();
  // The orange message and nothing of the picture.
  EXPECT_GT(count_colour(pixels, width(), {230, 170, 60}, 0, 0, std::uint32_t(kBodyWidth), 180, 40), 30);
  // The 1-point outline lies inside the body.
  for (auto [x, y] : {std::pair{320u, 0u}, std::pair{0u, 180u}}) {
    const Bgr p = pixel_at(pixels, width(), x, y);
    EXPECT_LE(std::abs(p.r - 60) + std::abs(p.g - 60) + std::abs(p.b - 60), 9) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
  }
  // The button below the text: pressing it asks to relink the expected path.
  main_window().gui->queue_input(platform::PointerMoved{320, 200});
  main_window().gui->queue_input(platform::PointerButton{0, true});
  main_window().gui->queue_input(platform::PointerButton{0, false});
  draw_pane(no_metrics(), 4);
  ASSERT_EQ(actions_.size(), 1u);
  const auto* relink = std::get_if<action::RelinkMedia>(&actions_[0]);
  ASSERT_NE(relink, nullptr);
  EXPECT_EQ(relink->path, "/media/sailing/2024-06-15/GX020042.MP4");
  EXPECT_FALSE(relink->audio);
}

TEST_F(MediaPaneAppTest, ThePhotoShowsAtItsTime) {
  show_time(kPhotoTime);
  const auto pixels = draw_pane(no_metrics());
  // Sky over sea: light blue at the top, a darker blue lower down.
  const Bgr sky = pixel_at(pixels, width(), 320, 40);
  const Bgr sea = pixel_at(pixels, width(), 320, 320);
  EXPECT_GT(sky.b, sky.r) << sky.r << "," << sky.g << "," << sky.b;
  EXPECT_GT(sea.b, sea.r) << sea.r << "," << sea.g << "," << sea.b;
  EXPECT_GT(sky.r + sky.g + sky.b, sea.r + sea.g + sea.b);
  EXPECT_EQ(count_colour(pixels, width(), {230, 170, 60}, 0, 0, std::uint32_t(kBodyWidth), std::uint32_t(kBodyHeight)),
            0);
}

TEST_F(MediaPaneAppTest, TheOverlayStartsAtTenTenAndADragStaysInTheBody) {
  show_time(kVideoTime);
  const present::MetricSet metrics = present::MetricSet::default_pane();
  draw_pane(metrics);
  EXPECT_TRUE(main_window().overlay_positions.empty());
  // Drag the overlay far to the right and down: it stops at the body's edges.
  DocumentWindow& window = main_window();
  window.gui->queue_input(platform::PointerMoved{30, 30});
  window.gui->queue_input(platform::PointerButton{0, true});
  draw_pane(metrics, 2);
  window.gui->queue_input(platform::PointerMoved{2000, 2000});
  draw_pane(metrics, 2);
  window.gui->queue_input(platform::PointerButton{0, false});
  draw_pane(metrics, 2);
  ASSERT_TRUE(window.overlay_positions.count(pane_));
  const present::OverlayPlace place = window.overlay_positions.at(pane_);
  EXPECT_GT(place.width, 0);
  EXPECT_NEAR(place.x, kBodyWidth - place.width, 0.01);
  EXPECT_NEAR(place.y, std::max(kBodyHeight - place.height, 0.0f), 0.01);
  // The overlay moving changes nothing else of the window; the drag is counted once.
  EXPECT_FALSE(window.layout_save);
  EXPECT_EQ(window.overlay_drags, 1u);

  // Frames without a drag leave the entry as it is, even one remembered in a larger pane: that
  // overlay is drawn inside this one, and a drag moves it on from where it is drawn.
  const present::OverlayPlace far{900, 500, place.width, place.height};
  window.overlay_positions[pane_] = far;
  draw_pane(metrics, 2);
  EXPECT_EQ(window.overlay_positions.at(pane_), far);
  const float drawn_x = kBodyWidth - place.width;
  const float drawn_y = std::max(kBodyHeight - place.height, 0.0f);
  window.gui->queue_input(platform::PointerMoved{drawn_x + 5, drawn_y + 5});
  draw_pane(metrics, 2);
  window.gui->queue_input(platform::PointerButton{0, true});
  draw_pane(metrics, 2);
  window.gui->queue_input(platform::PointerMoved{drawn_x - 15, drawn_y - 5});
  draw_pane(metrics, 2);
  window.gui->queue_input(platform::PointerButton{0, false});
  draw_pane(metrics, 2);
  EXPECT_NEAR(window.overlay_positions.at(pane_).x, drawn_x - 20, 0.01);
  EXPECT_NEAR(window.overlay_positions.at(pane_).y, std::max(drawn_y - 10, 0.0f), 0.01);
  EXPECT_EQ(window.overlay_drags, 2u);
  // A press that does not move counts no drag.
  window.gui->queue_input(platform::PointerButton{0, true});
  draw_pane(metrics, 2);
  window.gui->queue_input(platform::PointerButton{0, false});
  draw_pane(metrics, 2);
  EXPECT_EQ(window.overlay_drags, 2u);
}

TEST_F(MediaPaneAppTest, TheWheelAPinchAndADoubleClickMoveThe360ViewAndSaveTheLayout) {
  const char* key = "MediaGroup_360";
  const std::uint64_t pane = main_window().layout.leaves().at(1).pane;
  ASSERT_EQ(main_window().layout.content_of(pane)->media(), key);
  show_time(1718448780.0, key);
  DocumentWindow& window = main_window();
  const auto view = [&] { return *window.layout.view360(pane); };
  window.gui->queue_input(platform::PointerMoved{320, 180});
  draw_pane_of(pane, key, no_metrics(), 2);
  window.layout_save = false;

  // One wheel notch up: 50 points of scroll.
  window.gui->queue_input(platform::WheelTurned{0, 1});
  draw_pane_of(pane, key, no_metrics(), 2);
  EXPECT_NEAR(view().fov, 70.09f, 0.01f);
  EXPECT_TRUE(window.layout_save);
  window.layout_save = false;

  // Two fingers spread by a tenth of the touch surface: the field of view halves.
  window.gui->add_pinch(0.1f);
  draw_pane_of(pane, key, no_metrics(), 1);
  EXPECT_NEAR(view().fov, 70.09f / 2, 0.01f);
  EXPECT_TRUE(window.layout_save);
  window.layout_save = false;

  // A drag turns it; a double click recentres and saves at once.
  window.gui->queue_input(platform::PointerButton{0, true});
  draw_pane_of(pane, key, no_metrics(), 1);
  window.gui->queue_input(platform::PointerMoved{360, 180});
  draw_pane_of(pane, key, no_metrics(), 1);
  window.gui->queue_input(platform::PointerButton{0, false});
  draw_pane_of(pane, key, no_metrics(), 2);
  EXPECT_NEAR(view().yaw, 40 * (70.09f / 2) / kBodyHeight, 0.01f);
  EXPECT_TRUE(window.layout_save);  // saved once on release
  window.layout_save = false;
  for (int i = 0; i < 2; ++i) {
    window.gui->queue_input(platform::PointerButton{0, true});
    window.gui->queue_input(platform::PointerButton{0, false});
  }
  draw_pane_of(pane, key, no_metrics(), 4);
  EXPECT_EQ(view().yaw, 0);
  EXPECT_EQ(view().pitch, 0);
  EXPECT_EQ(view().fov, 90);
  EXPECT_TRUE(window.layout_save);
}

}  // namespace
}  // namespace tavio
