// The real window pass of a headless application: where its panels go with and without a
// document, while one loads, with the timeline hidden; the capture of a run without a document.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tavio/app/core/app.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/chrome/document_window_ui.h"
#include "tavio/app/chrome/missing_media_bar.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/tests/chrome/pass_driver.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/menu_bar_pixels.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/program_run.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

// Runs the window's pass a few times (its panels size themselves to their content over the
// first frames) and gives the regions of the last one and its actions.
struct PassResult {
  WindowRegions regions;
  std::vector<Action> actions;
};
PassResult run_pass(App& app, WindowId id, int passes = 3) {
  PassResult result;
  DocumentWindow& window = app.windows.at(id);
  for (int i = 0; i < passes; ++i) {
    EXPECT_TRUE(window.gui->begin_frame().ok());
    WindowPassInputs inputs = build_window_pass_inputs(app, id, platform::Clock::now());
    result.regions = document_window_ui(inputs, GuiText(*app.gpu->fonts)).regions;
    window.gui->end_frame();
    result.actions = std::move(inputs.actions);
  }
  return result;
}

AppState state_with_timeline(TimelineVisibility visibility) {
  AppState state;
  PersistedWindow window;
  window.timeline = visibility;
  state.windows.push_back(window);
  return state;
}

TEST(WindowPass, SampleRaceLaysOutMissingBarPanesTimelineAndTransport) {
  testing::HeadlessApp run("tavio-chrome-pass");
  run.open_sample();
  App& app = run.app();
  const WindowId id = *app.main_window;
  const PassResult pass = run_pass(app, id);
  const WindowRegions& r = pass.regions;
  // The transport at the bottom edge, the timeline right above it, the missing-media bar at
  // the top and the panes between them.
  EXPECT_EQ(r.transport.max.y, static_cast<float>(app.windows.at(id).surface_config.height));
  EXPECT_GE(r.transport.height(), 20.0f);
  EXPECT_EQ(r.timeline.max.y, r.transport.min.y);
  EXPECT_GT(r.timeline.height(), 0.0f);
  EXPECT_EQ(r.missing_media.min.y, 0.0f);
  EXPECT_GT(r.missing_media.height(), 10.0f);
  EXPECT_EQ(r.central.min.y, r.missing_media.max.y);
  EXPECT_EQ(r.central.max.y, r.timeline.min.y);
  EXPECT_TRUE(pass.actions.empty());
}

TEST(WindowPass, MissingMediaBarCountsListsAndLocatesTheFirstFile) {
  testing::HeadlessApp run("tavio-chrome-missing");
  run.open_sample();
  App& app = run.app();
  const WindowId id = *app.main_window;
  // The sample misses one file: the count is 1 (the label is not pluralised), the hover its path.
  const WindowPassInputs sample = build_window_pass_inputs(app, id, platform::Clock::now());
  ASSERT_EQ(sample.missing_media.size(), 1u);
  EXPECT_EQ(missing_media_label(sample.missing_media.size()), "⚠ 1 media file(s) missing");
  EXPECT_EQ(missing_media_paths(sample.missing_media), sample.missing_media[0].shown_path);
  EXPECT_NE(sample.missing_media[0].shown_path.find("GX020042.MP4"), std::string::npos);

  const std::vector<MissingMediaEntry> two = {{"/cards/one.mp4", "rec/one.mp4", false},
                                              {"/cards/two.wav", "rec/two.wav", true}};
  EXPECT_EQ(missing_media_paths(two), "/cards/one.mp4\n/cards/two.wav");
  testing::PassDriver driver(app, id);
  driver.adjust = [&](WindowPassInputs& inputs) { inputs.missing_media = two; };
  driver.pass(3);
  const auto label = control_place(driver.gui().context(), "missing-media");
  const auto locate = control_place(driver.gui().context(), "locate-missing");
  ASSERT_TRUE(label && locate);
  // In the bar across the top of the work area.
  EXPECT_GE(label->min.y, driver.layout.regions.missing_media.min.y);
  EXPECT_LE(locate->max.y, driver.layout.regions.missing_media.max.y);
  EXPECT_FALSE(driver.tooltip_shown());
  driver.hover(label->centre());
  EXPECT_TRUE(driver.tooltip_shown());
  EXPECT_TRUE(driver.actions.empty());
  driver.click(locate->centre());
  const auto relink = driver.taken<action::RelinkMedia>();
  ASSERT_EQ(relink.size(), 1u);
  EXPECT_EQ(relink[0].path, "rec/one.mp4");
  EXPECT_FALSE(relink[0].audio);
  EXPECT_TRUE(driver.actions.empty());
  EXPECT_TRUE(app.pending_actions.empty());
}

TEST(WindowPass, HiddenTimelineHasNoPanelEvenWhileLoading) {
  for (const TimelineVisibility visibility : {TimelineVisibility::Full, TimelineVisibility::Hidden}) {
    testing::HeadlessApp run("tavio-chrome-hidden", state_with_timeline(visibility));
    ::testing::internal::CaptureStderr();
    run.resume();
    App& app = run.app();
    const WindowId id = *app.main_window;
    // Without a document and no load: no timeline panel, no missing-media bar.
    PassResult pass = run_pass(app, id);
    EXPECT_EQ(pass.regions.timeline.height(), 0.0f);
    EXPECT_EQ(pass.regions.missing_media.height(), 0.0f);
    // While the sample loads: the 64-point placeholder band, unless the timeline is hidden.
    open_document(app, testing::sample_document(), false);
    ASSERT_TRUE(app.loader);
    pass = run_pass(app, id);
    if (visibility == TimelineVisibility::Hidden) {
      EXPECT_EQ(pass.regions.timeline.height(), 0.0f);
    } else {
      EXPECT_GE(pass.regions.timeline.height(), 64.0f);
      EXPECT_LE(pass.regions.timeline.height(), 72.0f);
    }
    ASSERT_TRUE(run.settle_load());
    ::testing::internal::GetCapturedStderr();
    pass = run_pass(app, id);
    EXPECT_EQ(pass.regions.timeline.height() > 0.0f, visibility != TimelineVisibility::Hidden);
    EXPECT_EQ(pass.regions.central.max.y + pass.regions.timeline.height(), pass.regions.transport.min.y);
  }
}

class WindowProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-chrome-program-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(WindowProgramTest, WithoutDocumentTheBottomBarHintsHowToOpenOne) {
  const testing::ProgramRun r = testing::run_tavio(
      {"--offscreen", "--secs", "1", "--capture", "shot", "--capture-dir", dir_.string()}, dir_,
      {"TMPDIR=" + dir_.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const testing::PpmImage capture = testing::read_ppm(dir_ / "shot.ppm");
  ASSERT_EQ(capture.width, 1280u);
  ASSERT_EQ(capture.height, 760u);

  // The same pass drawn by the test, for an application without a document: the bottom rows
  // are alike to the pixel.
  ::unsetenv("DISPLAY");
  App app({}, AppState{});
  ASSERT_TRUE(testing::render_gui(
      [&](const GuiText& text, int) {
        WindowPassInputs inputs{app};
        document_window_ui(inputs, text);
      },
      1280, 760, dir_, "reference"));
  const testing::PpmImage reference = testing::read_ppm(dir_ / "reference.ppm");
  std::size_t differing = 0;
  for (std::uint32_t y = 700; y < 760; ++y) {
    for (std::uint32_t x = 0; x < 1280; ++x) {
      differing += std::equal(capture.at(x, y), capture.at(x, y) + 3, reference.at(x, y)) ? 0 : 1;
    }
  }
  EXPECT_EQ(differing, 0u);
  // The hint is there: text in the bottom rows; the welcome text in the pane area; only the
  // menu bar across the top.
  EXPECT_GT(capture.lit(730, 760), 50u);
  EXPECT_GT(capture.lit(200, 400), 200u);
  EXPECT_EQ(capture.count(38, 38, 42, 0, 34), 0u);
  EXPECT_TRUE(testing::menu_bar_fills_top_rows(capture, 20));
  EXPECT_EQ(capture.lit(20, 34), 0u);
}

}  // namespace
}  // namespace tavio
