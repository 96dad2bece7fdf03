// The window commands: full screen and minimise act on the window the command was meant for
// and never on the settings window or without a window.

#include "tavio/app/commands/window_actions.h"

#include <gtest/gtest.h>

#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/media_window_fixture.h"

namespace tavio {
namespace {

using testing::HeadlessApp;

// Each test builds its own HeadlessApp and resumes it in SetUp, before any action is drained.
class WindowActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<HeadlessApp>("tavio-window-actions");
    run_->resume();
  }
  App& app() { return run_->app(); }
  // windows.at throws when the main window is not in the map, so this helper suits only tests
  // where it stays open.
  platform::OsWindow& main_os_window() { return *app().windows.at(*app().main_window).window; }
  // A target of nullopt drains the actions with no window to act on.
  void run(std::vector<Action> actions, std::optional<WindowId> target) { run_->drain(std::move(actions), target); }

  std::unique_ptr<HeadlessApp> run_;
};

// ToggleFullscreen flips the target's state once per action, so an even count in one drain leaves
// it as it was.
TEST_F(WindowActionsTest, FullScreenTogglesTheTargetWindow) {
  const WindowId main = *app().main_window;
  run({action::ToggleFullscreen{}}, main);
  EXPECT_TRUE(main_os_window().is_fullscreen());
  // Twice in one drain: as it was.
  run({action::ToggleFullscreen{}, action::ToggleFullscreen{}}, main);
  EXPECT_TRUE(main_os_window().is_fullscreen());
  run({action::ToggleFullscreen{}}, main);
  EXPECT_FALSE(main_os_window().is_fullscreen());
  // No window, or a window that has closed: nothing.
  run({action::ToggleFullscreen{}}, std::nullopt);
  // 9999 is taken as an id no open window has; the main window must stay windowed after both
  // drains.
  run({action::ToggleFullscreen{}}, 9999);
  EXPECT_FALSE(main_os_window().is_fullscreen());
}

TEST_F(WindowActionsTest, TheSettingsWindowIsNoTargetOfWindowCommands) {
  run({action::OpenSettings{}}, std::nullopt);
  ASSERT_TRUE(app().settings_window);
  // The settings window's id is read from its OsWindow so it can be passed as an ordinary target.
  const WindowId settings = app().settings_window->window->id();
  run({action::MinimizeWindow{}, action::ToggleFullscreen{}}, settings);
  EXPECT_FALSE(app().settings_window->window->is_minimized());
  EXPECT_FALSE(app().settings_window->window->is_fullscreen());
  // The offscreen window system keeps no minimised state: the document window's side is
  // checked with a real window system by the program's test.
}

// The fixture supplies run_, open, event and app for a document with media windows.
class MediaWindowCommandsTest : public testing::MediaWindowFixture {};

TEST_F(MediaWindowCommandsTest, FullScreenActsOnTheMediaWindowTheCommandWasFor) {
  const WindowId media = open(testing::kOnboardKey).id();
  // Kept across drains to show the command never reaches the document window instead of the media
  // one.
  platform::OsWindow& document = *app().windows.at(*app().main_window).window;
  run_.drain({action::ToggleFullscreen{}}, media);
  EXPECT_TRUE(find_media_window(app(), media)->window->is_fullscreen());
  EXPECT_FALSE(document.is_fullscreen());
  // Twice in one drain: as it was; then back to windowed.
  run_.drain({action::ToggleFullscreen{}, action::ToggleFullscreen{}}, media);
  EXPECT_TRUE(find_media_window(app(), media)->window->is_fullscreen());
  // MinimizeWindow goes into the same drain; only the fullscreen state is asserted.
  run_.drain({action::ToggleFullscreen{}, action::MinimizeWindow{}}, media);
  EXPECT_FALSE(find_media_window(app(), media)->window->is_fullscreen());
  EXPECT_FALSE(document.is_fullscreen());
  // Closed, its id names no window any more.
  event(media, {platform::CloseRequested{}, std::nullopt});
  ASSERT_EQ(find_media_window(app(), media), nullptr);
  run_.drain({action::ToggleFullscreen{}}, media);
  EXPECT_FALSE(document.is_fullscreen());
}

TEST(TimelineZoomActionsTest, ZoomsLockTheViewOnTheDocumentOrAnExistingRace) {
  HeadlessApp run("tavio-timeline-zoom");
  run.open_sample();
  App& app = run.app();
  const WindowId main = *app.main_window;
  DocumentWindow& window = app.windows.at(main);
  const present::TimelineModel& timeline = app.document->model.timeline;
  const auto zoom = [&](Action action) { run.drain({std::move(action)}, main); };
  // A view one unit wide at the start of the data span, unlocked, so any change a zoom makes is
  // visible.
  const present::TimelineView start{timeline.data_span.lo, timeline.data_span.lo + 1};
  window.timeline.view = start;
  window.timeline.view_locked = false;
  // No such race: nothing.
  for (std::uint64_t race : {std::uint64_t{0}, std::uint64_t{timeline.races.size() + 1}}) {
    zoom(action::ZoomTimelineToRace{race});
    EXPECT_EQ(window.timeline.view, start) << race;
    EXPECT_FALSE(window.timeline.view_locked) << race;
  }
  ASSERT_FALSE(timeline.races.empty());
  zoom(action::ZoomTimelineToRace{1});
  EXPECT_EQ(window.timeline.view, *timeline.race_zoom_range(1));
  EXPECT_TRUE(window.timeline.view_locked);
  zoom(action::ZoomTimelineToAll{});
  // ZoomTimelineToAll sets the view to the model's default_view.
  EXPECT_EQ(window.timeline.view, (present::TimelineView{timeline.default_view.lo, timeline.default_view.hi}));
  // Without a document neither zoom does anything.
  app.document.reset();
  window.timeline.view = start;
  zoom(action::ZoomTimelineToAll{});
  zoom(action::ZoomTimelineToRace{1});
  EXPECT_EQ(window.timeline.view, start);
}

TEST(NewWindowActionsTest, ANewWindowTakesTheUsersDefaultMetrics) {
  AppState state;
  present::MetricSet overlay;
  overlay.before_gun = {present::Metric::for_channel("TWS"), present::Metric::for_channel("TWA")};
  overlay.after_gun = {present::Metric::for_channel("BoatSpeed")};
  state.default_overlay_metrics = overlay;
  // The state with the default overlay metrics is handed to the app at construction.
  HeadlessApp run("tavio-new-window-metrics", state);
  run.open_sample();
  App& app = run.app();
  const WindowId main = *app.main_window;
  run.drain({action::NewWindow{std::nullopt}}, main);
  ASSERT_EQ(app.windows.size(), 2u);
  // The new window is found as the last focused one, so the drain must focus it.
  const WindowId added = *app.last_focused_window;
  ASSERT_NE(added, main);
  const std::vector<present::PaneEntry> leaves = app.windows.at(added).layout.leaves();
  ASSERT_EQ(leaves.size(), 1u);
  const present::PaneState* pane = app.windows.at(added).layout.leaf(leaves[0].pane);
  ASSERT_NE(pane, nullptr);
  // The only pane starts on the automatic preset with the user's before-gun and after-gun metrics.
  EXPECT_TRUE(pane->metrics.auto_preset);
  EXPECT_EQ(pane->metrics.before_gun, overlay.before_gun);
  EXPECT_EQ(pane->metrics.after_gun, overlay.after_gun);
}

}  // namespace
}  // namespace tavio
