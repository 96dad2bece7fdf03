// The application-wide settings actions: each writes "state.json" only when its value changes;
// the settings window opens once and is brought back; overlay positions are reset per window.

#include "tavio/app/commands/settings_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/core/key_routing.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using testing::HeadlessApp;
using present::OverlayScale;
using present::ValueSampling;

class SettingsActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<HeadlessApp>("tavio-settings-actions");
    run_->resume();
  }
  App& app() { return run_->app(); }
  WindowId main_id() { return *app().main_window; }
  std::filesystem::path state_file() const { return run_->state_dir().path() / "state.json"; }
  // Runs the actions in one drain; true when "state.json" was written meanwhile.
  bool run_writes(std::vector<Action> actions, std::optional<WindowId> target = std::nullopt) {
    std::filesystem::remove(state_file());
    run_->drain(std::move(actions), target);
    return std::filesystem::exists(state_file());
  }

  std::unique_ptr<HeadlessApp> run_;
};

TEST_F(SettingsActionsTest, SettingsAreStoredSanitisedAndWrittenOnlyWhenTheyChange) {
  struct Case {
    const char* what;
    Action action;
    bool writes;
  };
  const present::Rgb red = present::pack_rgb(255, 0, 0);
  const Case cases[] = {
      {"auto while auto", action::SetOverlayScale{OverlayScale::automatic()}, false},
      {"fixed 1.5", action::SetOverlayScale{OverlayScale::fixed(1.5f)}, true},
      {"fixed 1.5 again", action::SetOverlayScale{OverlayScale::fixed(1.5f)}, false},
      {"a NaN factor never equals", action::SetOverlayScale{OverlayScale::fixed(std::nanf(""))}, true},
      {"back to fixed 1.5", action::SetOverlayScale{OverlayScale::fixed(1.5f)}, true},
      {"interpolated while interpolated", action::SetValueSampling{ValueSampling::interpolated()}, false},
      {"damped 0 s", action::SetValueSampling{ValueSampling::damped(0)}, true},
      {"damped 3 s is what 0 s gave", action::SetValueSampling{ValueSampling::damped(3)}, false},
      {"damped 5000 s", action::SetValueSampling{ValueSampling::damped(5000)}, true},
      {"damped 3600 s is what 5000 s gave", action::SetValueSampling{ValueSampling::damped(3600)}, false},
      {"clearing an empty slot", action::SetBoatColour{2, std::nullopt}, false},
      {"slot 1 red", action::SetBoatColour{1, red}, true},
      {"slot 1 red again", action::SetBoatColour{1, red}, false},
      {"a slot above 2", action::SetBoatColour{7, red}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(run_writes({c.action}), c.writes) << c.what;

  const present::AppSettings& now = app().state.settings;
  EXPECT_EQ(now.overlay_scale, OverlayScale::fixed(1.5f));
  EXPECT_EQ(now.value_sampling, ValueSampling::damped(3600));
  EXPECT_EQ(now.boat_colors.slots, (std::array<std::optional<std::string>, 3>{std::nullopt, "#ff0000", std::nullopt}));
  // Clearing a set slot goes back to the default colour; the file holds every setting.
  EXPECT_TRUE(run_writes({action::SetBoatColour{1, std::nullopt}}));
  const present::AppSettings saved = run_->state_dir().saved().settings;
  EXPECT_FALSE(saved.boat_colors.slots[1]);
  EXPECT_EQ(saved, app().state.settings);
  EXPECT_EQ(saved.value_sampling, ValueSampling::damped(3600));
}

TEST_F(SettingsActionsTest, TheSettingsWindowOpensOnceAndComesBack) {
  EXPECT_FALSE(run_writes({action::OpenSettings{}}));
  ASSERT_TRUE(app().settings_window);
  const platform::OsWindow& window = *app().settings_window->window;
  const WindowId id = window.id();
  EXPECT_EQ(window.title(), "Settings");
  EXPECT_EQ(window.scale_factor() * 520, window.inner_size().width);
  EXPECT_EQ(window_kind_of(app(), id), kWindowKindSettings);
  EXPECT_TRUE(app().settings_window->needs_repaint);

  // Minimised and asked again (from the settings window itself): the same window, restored.
  app().settings_window->window->set_minimized(true);
  run_writes({action::OpenSettings{}}, id);
  ASSERT_TRUE(app().settings_window);
  EXPECT_EQ(app().settings_window->window->id(), id);
  EXPECT_FALSE(app().settings_window->window->is_minimized());

  // Its pass draws, and the window closes as its close button asks.
  app().window_event(run_->loop(), id, {platform::RedrawRequested{}, std::nullopt});
  EXPECT_EQ(app().settings_window->frames_drawn, 1u);
  app().window_event(run_->loop(), id, {platform::CloseRequested{}, std::nullopt});
  EXPECT_FALSE(app().settings_window);
  // A window for an action it made is not a document window: actions needing one do nothing.
  run_writes({action::ResetOverlayPositions{}}, id);
}

TEST(SettingsWindowTest, NothingOpensBeforeTheGpuContextExists) {
  HeadlessApp run("tavio-settings-early");
  run.drain({action::OpenSettings{}}, std::nullopt);
  EXPECT_FALSE(run.app().settings_window);
}

TEST_F(SettingsActionsTest, OverlayPositionsResetForTheInvokingWindowOnly) {
  app().create_document_window(run_->loop(), NewView{}, {});
  const WindowId second = *app().last_focused_window;
  app().windows.at(main_id()).overlay_positions[1] = {40, 50, 100, 30};
  app().windows.at(second).overlay_positions[1] = {60, 70, 100, 30};
  EXPECT_FALSE(run_writes({action::ResetOverlayPositions{}}, main_id()));
  EXPECT_TRUE(app().windows.at(main_id()).overlay_positions.empty());
  EXPECT_EQ(app().windows.at(second).overlay_positions.at(1), (present::OverlayPlace{60, 70, 100, 30}));
  // Without a window of its own it does nothing.
  run_writes({action::ResetOverlayPositions{}});
  EXPECT_EQ(app().windows.at(second).overlay_positions.size(), 1u);
}

}  // namespace
}  // namespace tavio
