// The application run headless in this process: windows remembered from the last run, the
// run length, capture and the exit report.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "present/tests/support/frame_fixtures.h"
#include "tavio/app/core/app.h"
#include "tavio/app/tests/support/app_driver.h"

namespace tavio {
namespace {

// `code` is a Result: an error means the loop itself failed, while a value is the program's exit
// code, 0 unless set otherwise.
struct RunResult {
  base::Result<int> code = 0;
  std::string out;
  std::string err;
};

class AppHeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both variables are cleared so that the caller's environment cannot change the windows or
    // export count in these runs.
    unsetenv("DISPLAY");
    unsetenv("ORVAN_TAVIO_EXPORT_PARALLEL");
    // A per-process temporary folder that receives the captures; a run without a capture must
    // leave it empty.
    dir_ = std::filesystem::temp_directory_path() / ("tavio-app-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs a whole App, built from `options` and `initial_`, until its loop ends, keeping the
  // printed report and log for the checks.
  RunResult run(LaunchOptions options) {
    RunResult result;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    result.code = run_event_loop(std::make_unique<App>(std::move(options), initial_));
    result.out = ::testing::internal::GetCapturedStdout();
    result.err = ::testing::internal::GetCapturedStderr();
    return result;
  }

  // A headless run stopped after `secs` seconds that writes its picture as "shot" into `dir_`,
  // which the tests then read as shot.ppm.
  LaunchOptions capture_options(double secs) {
    LaunchOptions options;
    options.headless = true;
    options.run_seconds = secs;
    options.capture_name = "shot";
    options.capture_dir = dir_;
    return options;
  }

  testing::ScopedStateDir state_dir_{"tavio-app-headless-state"};
  // Remembered state given to the App at construction; tests fill its windows before calling
  // `run`.
  AppState initial_;
  std::filesystem::path dir_;
};

PersistedWindow remembered(double x, double y, double w, double h, TimelineVisibility timeline) {
  // The frame is x, y, width, height; the layout is left unset.
  return {std::array<double, 4>{x, y, w, h}, std::nullopt, timeline};
}

TEST_F(AppHeadlessTest, ThreeRememberedWindowsOpenInTheirStoredOrder) {
  initial_.windows = {remembered(10, 20, 640, 400, TimelineVisibility::Full),
                     remembered(30, 40, 520, 360, TimelineVisibility::Hidden),
                     remembered(50, 60, 700, 380, TimelineVisibility::Collapsed)};
  const RunResult result = run(capture_options(0.2));
  ASSERT_TRUE(result.code.ok()) << result.code.error();
  EXPECT_EQ(*result.code, 0);
  EXPECT_NE(result.out.find("windows=3\n"), std::string::npos) << result.out;
  // The exit recorded the three windows, in creation order, and saved once.
  const AppState saved = state_dir_.saved();
  ASSERT_EQ(saved.windows.size(), 3u);
  // Expected widths, heights and timelines of the three remembered windows, in their stored order.
  const double sizes[3][2] = {{640, 400}, {520, 360}, {700, 380}};
  const TimelineVisibility timelines[3] = {TimelineVisibility::Full, TimelineVisibility::Hidden,
                                           TimelineVisibility::Collapsed};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(saved.windows[i].frame);
    EXPECT_EQ((*saved.windows[i].frame)[2], sizes[i][0]);
    EXPECT_EQ((*saved.windows[i].frame)[3], sizes[i][1]);
    EXPECT_EQ(saved.windows[i].timeline, timelines[i]);
  }
  // The capture is the main window's picture: the first remembered one.
  std::ifstream in(dir_ / "shot.ppm", std::ios::binary);
  std::string header(15, '\0');
  // "P6\n640 400\n255\n" is exactly 15 bytes, so reading 15 bytes covers the whole PPM header.
  in.read(header.data(), 15);
  EXPECT_EQ(header, "P6\n640 400\n255\n");
}

TEST_F(AppHeadlessTest, WithoutRememberedWindowsTheMainWindowIsDefaultSized) {
  const RunResult result = run(capture_options(0.1));
  ASSERT_TRUE(result.code.ok());
  EXPECT_EQ(*result.code, 0);
  const AppState saved = state_dir_.saved();
  ASSERT_EQ(saved.windows.size(), 1u);
  // The default main window is 1280 by 760.
  EXPECT_EQ((*saved.windows[0].frame)[2], 1280);
  EXPECT_EQ((*saved.windows[0].frame)[3], 760);
  EXPECT_EQ(saved.windows[0].timeline, TimelineVisibility::Full);
  EXPECT_NE(result.err.find("[tavio] session: not started (offscreen run)\n"), std::string::npos);
  EXPECT_NE(result.err.find("[capture] wrote " + (dir_ / "shot.ppm").string() + "\n"), std::string::npos);
  // A 16-byte header plus 3 bytes per pixel: 16 + 1280*760*3 = 2,918,416 bytes.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "shot.ppm"), std::string("P6\n1280 760\n255\n").size() + 1280u * 760u * 3u);
}

TEST_F(AppHeadlessTest, CaptureThatCannotBeWrittenFailsTheRun) {
  LaunchOptions options = capture_options(0.1);
  options.capture_dir = dir_ / "missing";
  const RunResult result = run(std::move(options));
  ASSERT_TRUE(result.code.ok());
  // The loop still ends normally, so `code` holds a value, but the failed write turns the exit
  // code into 1.
  EXPECT_EQ(*result.code, 1);
  EXPECT_NE(result.err.find("[capture] write failed: "), std::string::npos) << result.err;
  // The run still ends as usual, with its report.
  EXPECT_NE(result.out.find("== tavio stats ==\n"), std::string::npos);
  // The run does not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(AppHeadlessTest, RunLengthWithoutCaptureEndsTheLoopAndReports) {
  LaunchOptions options;
  options.headless = true;
  options.run_seconds = 0.3;
  const RunResult result = run(std::move(options));
  ASSERT_TRUE(result.code.ok());
  EXPECT_EQ(*result.code, 0);
  // The wall time is printed with one decimal; with no document open, the report ends with that
  // line.
  const std::regex report(
      "== tavio stats ==\n"
      "wall=[0-9]+\\.[0-9]s redraws=[0-9]+ \\(~[0-9]+ fps UI\\) windows=1\n"
      "no document open\n");
  EXPECT_TRUE(std::regex_match(result.out, report)) << result.out;
  // Without a capture name, nothing is written to `dir_`.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(AppHeadlessTest, ParallelExportsComeFromTheEnvironment) {
  // "+1" is accepted as 1, and the override is announced on stderr when the App is built.
  setenv("ORVAN_TAVIO_EXPORT_PARALLEL", "+1", 1);
  ::testing::internal::CaptureStderr();
  App app(LaunchOptions{}, AppState{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tavio] export parallelism overridden to 1\n");
  EXPECT_EQ(app.max_parallel_exports, 1u);
  unsetenv("ORVAN_TAVIO_EXPORT_PARALLEL");
}

TEST_F(AppHeadlessTest, SecondResumeCreatesNothing) {
  auto loop = platform::EventLoop::create(true);
  ASSERT_TRUE(loop.ok());
  {
    LaunchOptions options;
    options.headless = true;
    App app(std::move(options), AppState{});
    ::testing::internal::CaptureStderr();
    app.resumed(**loop);
    // The second `resumed` call finds a window already open and adds none.
    app.resumed(**loop);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.windows.size(), 1u);
    EXPECT_EQ(app.main_window, app.last_focused_window);
    // The media panes' importer uploads through the windows' device.
    ASSERT_TRUE(app.gpu && app.gpu->importer);
    const auto photo = present::testing::make_still_frame(6, 4, true, present::testing::smooth_pattern(1));
    // A 6x4 still picture is uploaded; its Y plane keeps the width of 6.
    auto planes = app.gpu->importer->import(*photo, 6, 4);
    ASSERT_TRUE(planes.ok()) << planes.error();
    EXPECT_EQ(planes->y->width(), 6u);
    // A new view cascades beside the main window and becomes the focused one.
    app.create_document_window(**loop, NewView{}, {});
    EXPECT_EQ(app.windows.size(), 2u);
    EXPECT_NE(app.last_focused_window, app.main_window);
    EXPECT_EQ(app.windows_in_order().front(), *app.main_window);
    const DocumentWindow& view = app.windows.at(*app.last_focused_window);
    EXPECT_EQ(view.timeline.visibility, TimelineVisibility::Hidden);
    // A new view is 700 wide and starts with its timeline hidden; its serial is 1, after the main
    // window's.
    EXPECT_EQ(view.surface_config.width, 700u);
    EXPECT_EQ(view.serial, 1u);
  }
}

}  // namespace
}  // namespace tavio
