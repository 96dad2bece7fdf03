#pragma once
// A headless application on the sample race with helpers to drive its media windows: passes,
// keys, pointer clicks on named controls and the actions the windows queued.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tavio/app/widgets/control_places.h"
#include "tavio/app/media_window/media_windows.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio::testing {

inline constexpr const char* kOnboardKey = "MediaGroup_onboard";
inline constexpr const char* k360Key = "MediaGroup_360";

class MediaWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override { run_.open_sample(); }

  App& app() { return run_.app(); }
  platform::EventLoop& loop() { return run_.loop(); }

  MediaWindow& open(const std::optional<std::string>& key) {
    open_media_window(app(), loop(), key);
    EXPECT_FALSE(app().media_windows.empty());
    return app().media_windows.back();
  }
  void event(platform::WindowId id, platform::WindowEvent event) { app().window_event(loop(), id, event); }
  void pass(platform::WindowId id) { event(id, {platform::RedrawRequested{}, std::nullopt}); }
  void passes(platform::WindowId id, int count) {
    for (int i = 0; i < count; ++i) pass(id);
  }
  void key(platform::WindowId id, SDL_Keycode code, std::uint16_t modifiers = 0) {
    event(id, {platform::ModifiersChanged{modifiers}, std::nullopt});
    event(id, {platform::KeyboardInput{code, SDL_GetScancodeFromKey(code), true, false}, std::nullopt});
    event(id, {platform::KeyboardInput{code, SDL_GetScancodeFromKey(code), false, false}, std::nullopt});
    event(id, {platform::ModifiersChanged{0}, std::nullopt});
  }
  // The pointer goes to the point and clicks with that button (0 primary, 1 secondary).
  void click(platform::WindowId id, float x, float y, int button = 0) {
    MediaWindow& window = *find_media_window(app(), id);
    window.gui->queue_input(platform::PointerMoved{x, y});
    pass(id);
    window.gui->queue_input(platform::PointerButton{button, true});
    pass(id);
    window.gui->queue_input(platform::PointerButton{button, false});
    pass(id);
  }
  // Where the window's last pass drew the named control.
  std::optional<ControlRect> control(platform::WindowId id, std::string_view name) {
    return control_place(find_media_window(app(), id)->gui->context(), name);
  }
  // Clicks the middle of the named control; fails the test when it was not drawn.
  void click_control(platform::WindowId id, std::string_view name, int button = 0) {
    const std::optional<ControlRect> place = control(id, name);
    if (!place) {
      ADD_FAILURE() << "no control " << name;
      return;
    }
    click(id, place->centre().x, place->centre().y, button);
  }
  // The actions queued for the window, taken out of the queue.
  std::vector<Action> take_actions(platform::WindowId id) {
    std::vector<Action> taken;
    for (PendingAction& pending : std::exchange(app().pending_actions, {})) {
      if (pending.target == ActionTarget(WindowTarget{id})) taken.push_back(std::move(pending.action));
    }
    return taken;
  }

  HeadlessApp run_{"media-window-app"};
};

}  // namespace tavio::testing
