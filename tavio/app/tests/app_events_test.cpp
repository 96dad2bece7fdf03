// Window events reaching the application's document windows (headless, so no display).

#include <gtest/gtest.h>

#include "tavio/app/core/app.h"
#include "tavio/app/core/compositor.h"
#include "tavio/app/tests/support/app_driver.h"
#include "tavio/app/core/window_bookkeeping.h"

namespace tavio {
namespace {

using platform::WindowEvent;

// Fixture for one headless App resumed on a real event loop with an empty AppState, so each test
// starts with exactly one document window in `main_` and feeds it events through `send`.
class AppEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // DISPLAY is removed before the loop is created, so the loop is made without a display server.
    unsetenv("DISPLAY");
    auto loop = platform::EventLoop::create(true);
    ASSERT_TRUE(loop.ok()) << loop.error();
    loop_ = std::move(*loop);
    LaunchOptions options;
    options.headless = true;
    app_ = std::make_unique<App>(std::move(options), AppState{});
    ::testing::internal::CaptureStderr();
    // `resumed` is what creates the windows; its stderr output is captured only to keep it out of
    // the test log.
    app_->resumed(*loop_);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(app_->windows.size(), 1u);
    main_ = *app_->main_window;
  }
  void TearDown() override {
    // The application is released before the loop it was resumed on.
    app_.reset();
    loop_.reset();
  }

  // Calls App::window_event directly, the same call the loop makes, with the event's optional
  // second part left empty.
  void send(WindowId id, WindowEvent event) { app_->window_event(*loop_, id, event); }
  const DocumentWindow& window(WindowId id) const { return app_->windows.at(id); }

  // Declared first, so it is built before the loop and app and destroyed after them; the close
  // test checks through it whether a state file was written.
  testing::ScopedStateDir state_dir_{"tavio-app-events"};
  std::unique_ptr<platform::EventLoop> loop_;
  std::unique_ptr<App> app_;
  WindowId main_ = 0;
};

TEST_F(AppEventsTest, ResizeToZeroDrawsAtOnePixel) {
  // A zero width is raised to 1 while the height of 300 is kept; the later 800x600 is taken
  // unchanged.
  send(main_, {platform::Resized{0, 300}, std::nullopt});
  EXPECT_EQ(window(main_).surface_config.width, 1u);
  EXPECT_EQ(window(main_).surface_config.height, 300u);
  send(main_, {platform::Resized{800, 600}, std::nullopt});
  EXPECT_EQ(window(main_).surface_config.width, 800u);
  EXPECT_EQ(window(main_).surface_config.height, 600u);
}

TEST_F(AppEventsTest, HeadlessWindowsAreNeverCovered) {
  // Headless windows ignore occlusion, so `occluded` stays false even after Occluded{true}.
  send(main_, {platform::Occluded{true}, std::nullopt});
  EXPECT_FALSE(window(main_).occluded);
}

TEST_F(AppEventsTest, FocusModifiersAndUnknownWindows) {
  // The new window becomes `last_focused_window`; a focus loss on main_ later leaves main_
  // recorded rather than clearing it.
  app_->create_document_window(*loop_, NewView{}, {});
  const WindowId second = *app_->last_focused_window;
  ASSERT_NE(second, main_);
  send(main_, {platform::Focused{true}, std::nullopt});
  EXPECT_EQ(app_->last_focused_window, main_);
  send(main_, {platform::Focused{false}, std::nullopt});
  EXPECT_EQ(app_->last_focused_window, main_);
  send(second, {platform::ModifiersChanged{KMOD_LCTRL}, std::nullopt});
  // Modifiers are kept per window: Ctrl sent to the second window leaves main_ at 0.
  EXPECT_EQ(window(second).modifiers, KMOD_LCTRL);
  EXPECT_EQ(window(main_).modifiers, 0);
  // Events of a window the application does not know change nothing.
  send(9999, {platform::Focused{true}, std::nullopt});
  send(9999, {platform::CloseRequested{}, std::nullopt});
  send(9999, {platform::RedrawRequested{}, std::nullopt});
  EXPECT_EQ(app_->last_focused_window, main_);
  EXPECT_EQ(app_->windows.size(), 2u);
}

// Order traced by the cases: the first focused media window in list order, then a focused settings
// window, then `last_focused` if it is still in `documents`, else the first document, else
// nothing; for example, last focused 3 with documents {1, 2} gives 1.
TEST(FocusedWindowTest, AFocusedMediaOrSettingsWindowComesBeforeTheDocumentWindows) {
  struct Case {
    const char* what;
    std::vector<WindowFocus> media;
    std::optional<WindowFocus> settings;
    std::optional<WindowId> last_focused;
    std::vector<WindowId> documents;
    std::optional<WindowId> chosen;
  };
  const Case cases[] = {
      {"the second of two media windows has the focus", {{11, false}, {12, true}}, WindowFocus{20, true}, 1, {1, 2},
       12},
      {"the first focused media window in list order", {{11, true}, {12, true}}, std::nullopt, 1, {1}, 11},
      {"then the settings window", {{11, false}}, WindowFocus{20, true}, 2, {1, 2}, 20},
      {"an unfocused settings window is passed over", {}, WindowFocus{20, false}, 2, {1, 2}, 2},
      {"without focus the last focused document window", {{11, false}}, std::nullopt, 2, {1, 2}, 2},
      {"a closed last focused window gives some other", {}, std::nullopt, 3, {1, 2}, 1},
      {"no window at all", {}, std::nullopt, std::nullopt, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pick_focused_window(c.media, c.settings, c.last_focused, c.documents), c.chosen) << c.what;
  }
}

TEST_F(AppEventsTest, ClosingOneOfTwoRecordsTheOtherAndKeepsItsFrames) {
  app_->create_document_window(*loop_, NewView{}, {});
  const WindowId second = *app_->last_focused_window;
  send(second, {platform::RedrawRequested{}, std::nullopt});
  send(second, {platform::RedrawRequested{}, std::nullopt});
  send(main_, {platform::RedrawRequested{}, std::nullopt});
  // The second window has drawn two frames and main_ one; after the close the report still counts
  // all three.
  EXPECT_EQ(window(second).frames_drawn, 2u);
  EXPECT_FALSE(window(second).needs_repaint);
  send(second, {platform::CloseRequested{}, std::nullopt});
  EXPECT_EQ(app_->windows.size(), 1u);
  // The closed window was the last focused one, so nothing is recorded as last focused.
  EXPECT_FALSE(app_->last_focused_window);
  ASSERT_EQ(app_->state.windows.size(), 1u);
  // The remaining main window's frame is recorded at its default width of 1280, but nothing is
  // saved to disk yet.
  EXPECT_EQ((*app_->state.windows[0].frame)[2], 1280);
  EXPECT_FALSE(state_dir_.saved_file_exists());
  // The closed window's redraws still count in the report.
  EXPECT_NE(app_->stats_report().find("redraws=3 "), std::string::npos) << app_->stats_report();
  // The last window is recorded too before it closes, and the loop ends at the turn's end.
  app_->state.windows.clear();
  send(main_, {platform::CloseRequested{}, std::nullopt});
  EXPECT_TRUE(app_->windows.empty());
  EXPECT_EQ(app_->state.windows.size(), 1u);
  // Closing the last window only marks the end; the exit request is made in `about_to_wait`.
  app_->about_to_wait(*loop_);
  EXPECT_TRUE(loop_->exit_requested());
}

// A scan that only records whether it was told to stop.
class StubScan final : public MediaScanPort {
 public:
  // Keeps a reference to the caller's flag, so the flag must outlive the stub.
  explicit StubScan(bool& cancelled) : cancelled_(cancelled) {}
  platform::WindowId media_window() const override { return 0; }
  bool media_window_open() const override { return false; }
  std::uint64_t load_generation() const override { return 0; }
  const GroupReference& target() const override { return target_; }
  void cancel() override { cancelled_ = true; }
  std::optional<ScanOutcome> poll() override { return std::nullopt; }
  std::optional<std::string> result_message(std::size_t) const override { return std::nullopt; }

 private:
  bool& cancelled_;
  GroupReference target_;
};

TEST_F(AppEventsTest, ClosingTheLastWindowStopsARunningScan) {
  // Closing the last window cancels the scan, drops it and sets `quit`.
  bool cancelled = false;
  app_->media_scan = std::make_unique<StubScan>(cancelled);
  send(main_, {platform::CloseRequested{}, std::nullopt});
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(app_->media_scan);
  EXPECT_TRUE(app_->quit);
}

TEST_F(AppEventsTest, RedrawClearsRepaintAndSchedulesTheGuiRepaint) {
  // A newly created window starts out needing a repaint.
  EXPECT_TRUE(window(main_).needs_repaint);
  send(main_, {platform::RedrawRequested{}, std::nullopt});
  EXPECT_FALSE(window(main_).needs_repaint);
  // A new GUI settles over its first passes and asks to be drawn again at once.
  ASSERT_TRUE(window(main_).gui_repaint_at);
  ASSERT_TRUE(window(main_).offscreen_target);
  // The offscreen target has the default window width of 1280.
  EXPECT_EQ(window(main_).offscreen_target->width(), 1280u);
  EXPECT_EQ(window(main_).offscreen_target->label(), "tavio-offscreen");
  // A headless turn asks for every window's redraw and never sleeps.
  app_->about_to_wait(*loop_);
  // Poll means the loop does not wait for events between turns.
  EXPECT_EQ(loop_->control_flow().kind, platform::ControlFlow::Kind::Poll);
  EXPECT_FALSE(loop_->redraw_queue()->empty());
}

TEST_F(AppEventsTest, CompositorEntriesOfPanesThatLeftTheLayoutAreDropped) {
  platform::ResourceStore& store = app_->windows.at(main_).gui->resources();
  auto* compositor = store.get<CompositorResources>();
  ASSERT_NE(compositor, nullptr);
  EXPECT_TRUE(compositor->sampler);
  // Entries 3, 7 and 9 are added; pruning to {1, 7} leaves only 7 and adds nothing for pane 1.
  compositor->panes[3] = PaneGpu{};
  compositor->panes[7] = PaneGpu{};
  compositor->panes[9] = PaneGpu{};
  prune_compositor_panes(store, {1, 7});
  ASSERT_EQ(compositor->panes.size(), 1u);
  EXPECT_TRUE(compositor->panes.contains(7));
}

TEST_F(AppEventsTest, RefreshRateIsAskedAtMostOncePerSecond) {
  // `window()` returns a const reference, but `window_refresh_hz` needs to update the window's
  // cached rate and query time.
  DocumentWindow& main = const_cast<DocumentWindow&>(window(main_));
  const std::optional<double> first = window_refresh_hz(main, 10.0);
  EXPECT_EQ(main.refresh_queried_at, 10.0);
  main.refresh_rate = 75.0;  // what a cached answer looks like
  // At 10.9 less than a second has passed, so the cached 75 Hz is returned and the query time
  // stays at 10.0.
  EXPECT_EQ(window_refresh_hz(main, 10.9), 75.0);
  EXPECT_EQ(main.refresh_queried_at, 10.0);
  // At 11.0 a full second has passed, so the rate is asked again, giving the first answer, and
  // 11.0 is stored as the query time.
  EXPECT_EQ(window_refresh_hz(main, 11.0), first);
  EXPECT_EQ(main.refresh_queried_at, 11.0);
}

}  // namespace
}  // namespace tavio
