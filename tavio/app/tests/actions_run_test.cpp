// A whole run on a copy of the sample race, headless and in-process: settings, a pane fit, the
// timeline and a second window chosen through queued actions, then Quit. The next run on the
// same state folder reopens both windows with those settings, and asking for the same settings
// again rewrites nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/tests/support/app_driver.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using present::OverlayScale;
using present::ValueSampling;

// The first media pane of the window.
std::optional<PaneId> first_media_pane(const DocumentWindow& window) {
  for (const present::PaneEntry& leaf : window.layout.leaves()) {
    if (leaf.content.is_media()) return leaf.pane;
  }
  return std::nullopt;
}

std::vector<Action> chosen_settings(PaneId media_pane) {
  return {action::SetOverlayScale{OverlayScale::fixed(1.5f)},
          action::SetValueSampling{ValueSampling::damped(0)},
          action::SetBoatColour{1, present::pack_rgb(255, 0, 0)},
          action::SetPaneFit{media_pane, present::PaneFit::Fill},
          action::SetTimelineVisibility{TimelineVisibility::Hidden}};
}

// Runs the program on `document` until it quits; `step` is called after every turn once the
// document is installed. Gives the report printed at the end.
std::string run_program(const std::filesystem::path& document,
                        const std::function<void(App&, platform::EventLoop&)>& step) {
  auto loop = platform::EventLoop::create(true);
  EXPECT_TRUE(loop.ok()) << loop.error();
  if (!loop.ok()) return {};
  LaunchOptions options;
  options.headless = true;
  options.open_path = document;
  App app(std::move(options));
  testing::AppDriver driver(app, [&](App& app, platform::EventLoop& loop) {
    if (app.document && !app.loader) step(app, loop);
  });
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const base::Status status = (*loop)->run(driver);
  ::testing::internal::GetCapturedStderr();
  const std::string report = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(app.exit_code, 0);
  return report;
}

TEST(ActionsRunTest, SettingsAndWindowsChosenByActionsOutliveTheRun) {
  testing::ScopedStateDir state_dir("tavio-actions-run");
  const std::filesystem::path copy = state_dir.path() / "race.tvd3";
  std::filesystem::copy_file(testing::sample_document(), copy);
  ::unsetenv("DISPLAY");

  bool pushed = false;
  const std::string report = run_program(copy, [&](App& app, platform::EventLoop&) {
    if (std::exchange(pushed, true)) return;
    const WindowId main = *app.main_window;
    const std::optional<PaneId> pane = first_media_pane(app.windows.at(main));
    ASSERT_TRUE(pane);
    for (Action& action : chosen_settings(*pane)) push_action(app, main, std::move(action));
    push_action(app, main, action::NewWindow{});
    push_action(app, main, action::Quit{});
  });
  EXPECT_NE(report.find(" windows=2\n"), std::string::npos) << report;

  const AppState saved = state_dir.saved();
  EXPECT_EQ(saved.settings.overlay_scale, OverlayScale::fixed(1.5f));
  EXPECT_EQ(saved.settings.value_sampling, ValueSampling::damped(3));
  EXPECT_EQ(saved.settings.boat_colors.slots[1], "#ff0000");
  ASSERT_EQ(saved.windows.size(), 2u);
  EXPECT_EQ(saved.windows[0].timeline, TimelineVisibility::Hidden);
  const present::Layout first = present::Layout::from_persisted(*saved.windows[0].layout);
  bool filled = false;
  for (const present::PaneEntry& leaf : first.leaves()) filled = filled || first.fit_of(leaf.pane) == present::PaneFit::Fill;
  EXPECT_TRUE(filled);

  // The second run: both windows come back with the settings; the same choices write nothing.
  int step = 0;
  bool rewritten = true;
  std::size_t windows = 0;
  present::AppSettings settings;
  run_program(copy, [&](App& app, platform::EventLoop&) {
    const WindowId main = *app.main_window;
    if (step == 0) {
      windows = app.windows.size();
      settings = app.state.settings;
      const std::optional<PaneId> pane = first_media_pane(app.windows.at(main));
      ASSERT_TRUE(pane);
      EXPECT_EQ(app.windows.at(main).layout.fit_of(*pane), present::PaneFit::Fill);
      EXPECT_EQ(app.windows.at(main).timeline.visibility, TimelineVisibility::Hidden);
      std::filesystem::remove(state_dir.path() / "state.json");
      for (Action& action : chosen_settings(*pane)) push_action(app, main, std::move(action));
    } else if (step == 1) {
      rewritten = std::filesystem::exists(state_dir.path() / "state.json");
      push_action(app, main, action::Quit{});
    }
    ++step;
  });
  EXPECT_EQ(windows, 2u);
  EXPECT_EQ(settings, saved.settings);
  EXPECT_FALSE(rewritten);
}

}  // namespace
}  // namespace tavio
