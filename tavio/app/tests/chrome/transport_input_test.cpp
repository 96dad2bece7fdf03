// The transport bar of the sample race driven by pointer input through the window's GUI input
// queue: every control only appends its action, and the popups open, tick and close.

#include <gtest/gtest.h>

#include "tavio/app/widgets/control_places.h"
#include "tavio/app/chrome/transport_texts.h"
#include "tavio/app/chrome/transport_panel.h"
#include "tavio/app/tests/chrome/pass_driver.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

class TransportInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.open_sample();
    app_ = &run_.app();
    driver_ = std::make_unique<testing::PassDriver>(*app_, *app_->main_window);
    driver_->pass(3);
  }

  // Every control changes nothing of the application but the frame's list of actions.
  void expect_untouched() const {
    EXPECT_TRUE(app_->pending_actions.empty());
    EXPECT_TRUE(app_->document->clock.paused);
    EXPECT_EQ(app_->document->clock.rate, 1.0);
    EXPECT_FALSE(app_->windows.at(*app_->main_window).boat_selection.has_value());
  }

  testing::HeadlessApp run_{"tavio-chrome-transport"};
  App* app_ = nullptr;
  std::unique_ptr<testing::PassDriver> driver_;
};

TEST_F(TransportInputTest, RateMenuTicksTheRateAndQueuesTheChoice) {
  const TransportControls& controls = driver_->layout.transport;
  ASSERT_TRUE(controls.rate.shown);
  driver_->click(controls.rate.centre());
  ImGuiWindow* menu = driver_->open_popup();
  ASSERT_NE(menu, nullptr);
  EXPECT_GE(menu->Size.x, 90.0f);
  // Rows: 0.1× 0.25× 0.5× 1× 1.25× 1.5× 2× …
  driver_->click(driver_->menu_row(6));
  const auto chosen = driver_->taken<action::SetPlaybackRate>();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].rate, 2.0);
  EXPECT_EQ(driver_->open_popup(), nullptr);
  EXPECT_TRUE(driver_->actions.empty());
  expect_untouched();
}

TEST_F(TransportInputTest, PlayPauseQueuesTheToggleAndHoversWhatItWillDo) {
  const ControlRect play = driver_->layout.transport.play_pause;
  ASSERT_TRUE(play.shown);
  driver_->hover(play.centre());
  EXPECT_TRUE(driver_->tooltip_shown());
  EXPECT_STREQ(play_pause_hover(false), "Play (Space)");
  EXPECT_STREQ(play_pause_hover(true), "Pause (Space)");
  driver_->click(play.centre());
  EXPECT_EQ(driver_->taken<action::TogglePlayPause>().size(), 1u);
  EXPECT_TRUE(driver_->actions.empty());
  expect_untouched();
  // Playing or paused, the button keeps its size.
  driver_->adjust = [](WindowPassInputs& inputs) { inputs.statistics.playing = true; };
  driver_->pass(2);
  EXPECT_EQ(driver_->layout.transport.play_pause.max.x - driver_->layout.transport.play_pause.min.x,
            play.max.x - play.min.x);
}

TEST_F(TransportInputTest, SlotMenuOffersEveryBoatAndAddQueuesTheBoat) {
  const TransportControls& controls = driver_->layout.transport;
  // The sample shows its main boat, one of three.
  ASSERT_EQ(controls.slots.size(), 1u);
  ASSERT_TRUE(controls.add_boat.shown);
  driver_->click(controls.slots[0].centre());
  ImGuiWindow* menu = driver_->open_popup();
  ASSERT_NE(menu, nullptr);
  const float one_boat_menu = menu->Size.y;
  // Choosing the second boat for the slot.
  driver_->click(driver_->menu_row(1));
  const auto slot = driver_->taken<action::SetBoatSlot>();
  ASSERT_EQ(slot.size(), 1u);
  EXPECT_EQ(slot[0].key, app_->document->model.analysis.boat_list()[1].key);
  EXPECT_EQ(slot[0].slot, 0u);

  // "+" lists the other boats; a click adds one.
  driver_->click(driver_->layout.transport.add_boat.centre());
  ASSERT_NE(driver_->open_popup(), nullptr);
  driver_->click(driver_->menu_row(0));
  const auto added = driver_->taken<action::AddBoat>();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_NE(added[0].key, "NOR7");
  expect_untouched();

  // With two boats shown, each slot's menu also offers "— none —" (one row more).
  driver_->adjust = [](WindowPassInputs& inputs) { inputs.selection = {"NOR7", "GER12"}; };
  driver_->pass(2);
  ASSERT_EQ(driver_->layout.transport.slots.size(), 2u);
  driver_->click(driver_->layout.transport.slots[1].centre());
  ASSERT_NE(driver_->open_popup(), nullptr);
  EXPECT_GT(driver_->open_popup()->Size.y, one_boat_menu + 15);
  driver_->click(driver_->menu_row(3));
  // The separator before "— none —" moves the row down by a little; the click lands on it.
  const auto removed = driver_->taken<action::RemoveBoat>();
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].key, "GER12");
}

TEST_F(TransportInputTest, AudioControlSummaryAndGroupChoices) {
  const ControlRect audio = driver_->layout.transport.audio;
  ASSERT_TRUE(audio.shown);
  // The summary beside the 18-point glyph.
  const GuiText text(*app_->gpu->fonts);
  const WindowPassInputs inputs = build_window_pass_inputs(*app_, *app_->main_window, platform::Clock::now());
  EXPECT_FLOAT_EQ(audio.max.x - audio.min.x, 4 + text.width(audio_mix_summary(inputs.audio_groups), kTransportGlyphFont) + 18);
  driver_->click(audio.centre());
  ImGuiWindow* popup = driver_->open_popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_GE(popup->Size.x, 160.0f);
  EXPECT_TRUE(driver_->actions.empty());
  expect_untouched();
}

TEST_F(TransportInputTest, AGroupsBoxQueuesItsToggleAndShowsTheStateOnlyOnceItRan) {
  driver_->adjust = [](WindowPassInputs& inputs) {
    inputs.audio_groups = {{"bow-key", "Bow", true}, {"stern-key", "Stern", false}};
  };
  driver_->pass(2);
  driver_->click(driver_->layout.transport.audio.centre());
  ASSERT_NE(driver_->open_popup(), nullptr);
  const auto box = [&](const char* key) { return control_place(driver_->gui().context(), std::string("audio-group:") + key); };
  ASSERT_TRUE(box("bow-key"));
  ASSERT_TRUE(box("stern-key"));
  EXPECT_FALSE(control_place(driver_->gui().context(), "audio-none"));
  driver_->click(box("stern-key")->centre());
  const auto toggled = driver_->taken<action::ToggleGroupAudible>();
  ASSERT_EQ(toggled.size(), 1u);
  EXPECT_EQ(toggled[0].key, "stern-key");
  EXPECT_TRUE(driver_->actions.empty());
  // The popup stays open for more choices.
  EXPECT_NE(driver_->open_popup(), nullptr);
  driver_->click(box("bow-key")->centre());
  const auto again = driver_->taken<action::ToggleGroupAudible>();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].key, "bow-key");
  expect_untouched();

  // Without groups: the summary reads "none" and the popup says there is no audio.
  driver_->adjust = [](WindowPassInputs& inputs) { inputs.audio_groups.clear(); };
  driver_->click(ImVec2(5, 5));
  driver_->pass(2);
  EXPECT_EQ(driver_->open_popup(), nullptr);
  driver_->click(driver_->layout.transport.audio.centre());
  EXPECT_TRUE(control_place(driver_->gui().context(), "audio-none"));
  EXPECT_FALSE(box("bow-key"));
  EXPECT_TRUE(driver_->actions.empty());
}

TEST_F(TransportInputTest, NarrowWindowDropsThePartsThatDoNotFit) {
  const TransportControls wide = driver_->layout.transport;
  EXPECT_TRUE(wide.badge.shown);
  EXPECT_TRUE(wide.rate.shown);
  // The bar laid out in 300 points: rate and badge gone, the time without its date.
  DocumentWindow& window = app_->windows.at(*app_->main_window);
  ASSERT_TRUE(window.gui->begin_frame().ok());
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::Begin("narrow", nullptr, ImGuiWindowFlags_NoDecoration);
  WindowPassInputs inputs = build_window_pass_inputs(*app_, *app_->main_window, platform::Clock::now());
  const TransportControls narrow = transport_bar(inputs, GuiText(*app_->gpu->fonts), 300);
  ImGui::End();
  window.gui->end_frame();
  EXPECT_FALSE(narrow.badge.shown);
  EXPECT_FALSE(narrow.rate.shown);
  EXPECT_LT(narrow.time.max.x - narrow.time.min.x, wide.time.max.x - wide.time.min.x);
}

}  // namespace
}  // namespace tavio
