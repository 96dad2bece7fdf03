// The settings window's sections drawn in a headless window and driven by pointer and keys:
// they only queue actions for the whole application.

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "tavio/app/widgets/control_places.h"
#include "tavio/app/chrome/settings_sections.h"
#include "tavio/app/chrome/settings_window_ui.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

class SettingsSectionsTest : public ::testing::Test {
 protected:
  // Stderr written while the headless app resumes is captured and dropped, then three passes let
  // the settings window lay itself out before any control is looked up.
  void SetUp() override {
    ::testing::internal::CaptureStderr();
    run_.resume();
    ::testing::internal::GetCapturedStderr();
    gui_ = run_.app().windows.at(*run_.app().main_window).gui.get();
    passes(3);
  }
  // Whether a pass asked to close the window.
  bool passes(int count) {
    // Each pass's close flag is ORed in, so a close asked for in any pass is reported even if
    // later passes do not ask again.
    bool closed = false;
    for (int i = 0; i < count; ++i) {
      bool close = false;
      EXPECT_TRUE(gui_->begin_frame().ok());
      settings_window_ui(run_.app(), GuiText(*run_.app().gpu->fonts), close);
      gui_->end_frame();
      closed = closed || close;
    }
    return closed;
  }
  bool escape() {
    // Press and release go into the queue together; the three passes that follow give the window
    // time to act on them.
    gui_->queue_input(platform::KeyChanged{SDL_SCANCODE_ESCAPE, true, 0});
    gui_->queue_input(platform::KeyChanged{SDL_SCANCODE_ESCAPE, false, 0});
    return passes(3);
  }
  ControlRect place(const std::string& name) {
    // A missing control fails the test with its name, and the default rect still gives the caller
    // a point to aim at.
    const std::optional<ControlRect> at = control_place(gui_->context(), name);
    EXPECT_TRUE(at) << name;
    return at.value_or(ControlRect{});
  }
  void click(const std::string& name) {
    const ImVec2 at = place(name).centre();
    gui_->queue_input(platform::PointerMoved{at.x, at.y});
    // The press gets a pass of its own before the release, so the control sees the button held in
    // one frame and let go in a later one.
    gui_->queue_input(platform::PointerButton{0, true});
    passes(1);
    gui_->queue_input(platform::PointerButton{0, false});
    passes(3);
  }
  template <class A>
  std::vector<A> taken() {
    std::vector<A> found;
    for (const PendingAction& pending : run_.app().pending_actions) {
      // Every queued action must target the whole application, never a window.
      EXPECT_TRUE(std::holds_alternative<AppTarget>(pending.target));
      if (const auto* a = std::get_if<A>(&pending.action)) found.push_back(*a);
    }
    // The queue is emptied, so each call returns only the actions queued since the previous call.
    run_.app().pending_actions.clear();
    return found;
  }
  present::AppSettings& settings() { return run_.app().state.settings; }

  testing::HeadlessApp run_{"tavio-chrome-settings"};
  platform::GuiWindow* gui_ = nullptr;
};

TEST_F(SettingsSectionsTest, ChoosingDampedPushesThreeSecondsOnceThenNothing) {
  // The test starts from last-value sampling, so choosing Damped is a change and should queue
  // damped(3.0) exactly once.
  settings().value_sampling = present::ValueSampling::last();
  passes(1);
  click("sampling-Damped");
  const auto chosen = taken<action::SetValueSampling>();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].sampling, present::ValueSampling::damped(3.0));
  // Later passes with the settings unchanged must not queue the choice again.
  passes(3);
  EXPECT_TRUE(taken<action::SetValueSampling>().empty());
  // Once the settings hold the damped value, clicking Damped again is no change and queues
  // nothing.
  settings().value_sampling = chosen[0].sampling;
  click("sampling-Damped");
  EXPECT_TRUE(taken<action::SetValueSampling>().empty());
}

TEST_F(SettingsSectionsTest, DampingFieldIsInertUnlessDamped) {
  settings().value_sampling = present::ValueSampling::interpolated();
  passes(1);
  const ImVec2 at = place("damping").centre();
  gui_->queue_input(platform::PointerMoved{at.x, at.y});
  gui_->queue_input(platform::PointerButton{0, true});
  passes(1);
  // A 40 pt drag across the field while sampling is interpolated must not queue a new sampling.
  gui_->queue_input(platform::PointerMoved{at.x + 40, at.y});
  passes(2);
  gui_->queue_input(platform::PointerButton{0, false});
  passes(2);
  EXPECT_TRUE(taken<action::SetValueSampling>().empty());
}

TEST_F(SettingsSectionsTest, TypingZeroIntoTheDampingFieldGivesItsLowerEnd) {
  settings().value_sampling = present::ValueSampling::damped(3.0);
  passes(1);
  // Ctrl+click turns the field into a text field with its text selected.
  const ImVec2 at = place("damping").centre();
  gui_->queue_input(platform::ModifiersSet{KMOD_LCTRL});
  gui_->queue_input(platform::PointerMoved{at.x, at.y});
  gui_->queue_input(platform::PointerButton{0, true});
  passes(1);
  gui_->queue_input(platform::PointerButton{0, false});
  gui_->queue_input(platform::ModifiersSet{0});
  passes(2);
  // Entering text mode alone queues nothing.
  EXPECT_TRUE(taken<action::SetValueSampling>().empty());
  gui_->queue_input(platform::TextTyped{"0"});
  passes(2);
  EXPECT_TRUE(taken<action::SetValueSampling>().empty());  // nothing while the edit goes on
  gui_->queue_input(platform::KeyChanged{SDL_SCANCODE_RETURN, true, 0});
  passes(1);
  gui_->queue_input(platform::KeyChanged{SDL_SCANCODE_RETURN, false, 0});
  passes(2);
  const auto pushed = taken<action::SetValueSampling>();
  ASSERT_EQ(pushed.size(), 1u);
  // The typed 0 comes back as damped(0.1), the field's lower end.
  EXPECT_EQ(pushed[0].sampling, present::ValueSampling::damped(0.1));
}

TEST_F(SettingsSectionsTest, DefaultIsDisabledUntilTheSlotHasAColour) {
  // Slot 0 has no colour yet, so its Default button queues nothing.
  click("default-0");
  EXPECT_TRUE(taken<action::SetBoatColour>().empty());
  // Preset 2 of slot 0 queues pure red for slot 0.
  click("preset-0-2");
  auto chosen = taken<action::SetBoatColour>();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].slot, 0u);
  EXPECT_EQ(chosen[0].colour, present::pack_rgb(0xFF, 0x00, 0x00));
  // The chosen colour is stored as the app would store it, so the next pass enables Default, which
  // then queues an empty colour for the slot.
  settings().boat_colors.set_slot(0, chosen[0].colour);
  passes(1);
  click("default-0");
  chosen = taken<action::SetBoatColour>();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].colour, std::nullopt);
}

// Escape over a swatch's colour picker closes the picker; the next one closes the window.
TEST_F(SettingsSectionsTest, EscapeClosesTheColourPickerBeforeTheWindow) {
  click("swatch-0");
  // GImGui reads whichever context is current, so the window's context is made current before each
  // check of the popup stack.
  ImGui::SetCurrentContext(gui_->context());
  ASSERT_EQ(GImGui->OpenPopupStack.size(), 1);
  // The first Escape only closes the picker, so no pass asks to close the window.
  EXPECT_FALSE(escape());
  ImGui::SetCurrentContext(gui_->context());
  EXPECT_EQ(GImGui->OpenPopupStack.size(), 0);
  EXPECT_TRUE(escape());
}

TEST(SettingsSwatch, TriangleIsBlackOnYellowAndWhiteOnRed) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavio-settings-swatch";
  std::filesystem::create_directories(dir);
  std::vector<ControlRect> swatches;
  ASSERT_TRUE(testing::render_gui(
      [&](const GuiText& text, int) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(520, 520));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration);
        std::vector<Action> actions;
        // The sections are drawn with a default palette into a 520 by 520 frame, and the rects of
        // swatch 0 and swatch 2 are kept from the last pass for the pixel checks.
        settings_sections(text, present::ValueSampling::interpolated(), present::BoatPalette{}, actions);
        swatches.clear();
        for (const char* name : {"swatch-0", "swatch-2"}) {
          swatches.push_back(control_place(ImGui::GetCurrentContext(), name).value_or(ControlRect{}));
        }
        ImGui::End();
      },
      520, 520, dir, "swatch"));
  const testing::PpmImage image = testing::read_ppm(dir / "swatch.ppm");
  ASSERT_EQ(image.width, 520u);
  ASSERT_EQ(swatches.size(), 2u);
  // Inside the triangle, near its right-angle corner.
  auto marker = [&](const ControlRect& swatch) {
    // 3.5 pt in from the swatch's bottom-right corner lands inside its corner triangle.
    return image.at(static_cast<std::uint32_t>(swatch.max.x - 3.5f), static_cast<std::uint32_t>(swatch.max.y - 3.5f));
  };
  const std::uint8_t* on_yellow = marker(swatches[0]);
  // On the yellow swatch the marker must be dark: red and green both under 110.
  EXPECT_LT(on_yellow[0], 110);
  EXPECT_LT(on_yellow[1], 110);
  const std::uint8_t* on_red = marker(swatches[1]);
  // On the red swatch the marker must be light: red over 230, green and blue over 150.
  EXPECT_GT(on_red[0], 230);
  EXPECT_GT(on_red[1], 150);
  EXPECT_GT(on_red[2], 150);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tavio
