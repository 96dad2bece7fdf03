// The per-pass GUI input queue, against a bare toolkit context (no window needed).

#include "tavio/platform/gui_input.h"

#include <gtest/gtest.h>

namespace tavio::platform {
namespace {

// Each test gets a fresh toolkit context, made current for apply to write into, and destroyed
// afterwards.
class GuiInputTest : public ::testing::Test {
 protected:
  GuiInputTest() : context_(ImGui::CreateContext()) { ImGui::SetCurrentContext(context_); }
  ~GuiInputTest() override { ImGui::DestroyContext(context_); }
  ImGuiIO& io() { return ImGui::GetIO(); }

  ImGuiContext* context_;
};

// Events that would cancel each other within one pass are spread over passes. The toolkit sees Z
// held with Ctrl for one pass and released on the next, and the queue is empty only once all of
// them are applied.
TEST_F(GuiInputTest, ChordIsDownOnePassAndUpTheNext) {
  GuiInputQueue queue;
  queue.push(ModifiersSet{KMOD_LCTRL});
  queue.push(KeyChanged{SDL_SCANCODE_Z, true, KMOD_LCTRL});
  queue.push(KeyChanged{SDL_SCANCODE_Z, false, KMOD_LCTRL});
  queue.push(ModifiersSet{0});
  queue.apply(io());
  EXPECT_TRUE(io().KeysDown[SDL_SCANCODE_Z]);
  EXPECT_TRUE(io().KeyCtrl);
  EXPECT_FALSE(queue.empty());
  queue.apply(io());
  EXPECT_FALSE(io().KeysDown[SDL_SCANCODE_Z]);
  EXPECT_FALSE(io().KeyCtrl);
  EXPECT_TRUE(queue.empty());
}

TEST_F(GuiInputTest, ClickKeepsItsPositionAndSpansTwoPasses) {
  GuiInputQueue queue;
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 40;
  down.button.y = 25;
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  SDL_Event moved{};
  moved.type = SDL_MOUSEMOTION;
  moved.motion.x = 90;
  moved.motion.y = 60;
  // push_sdl returns whether it took the event: true for mouse events, false for unrelated ones
  // such as the audio device at the end of the third test.
  ASSERT_TRUE(queue.push_sdl(down));
  ASSERT_TRUE(queue.push_sdl(up));
  ASSERT_TRUE(queue.push_sdl(moved));
  queue.apply(io());
  EXPECT_TRUE(io().MouseDown[0]);
  EXPECT_EQ(io().MousePos.x, 40.0f);
  // The release shows on the second pass at the click's own position. The motion waits for the
  // third.
  queue.apply(io());
  EXPECT_FALSE(io().MouseDown[0]);
  EXPECT_EQ(io().MousePos.y, 25.0f);
  // The pointer moves on after the button's release, in the pass after it.
  queue.apply(io());
  EXPECT_EQ(io().MousePos.x, 90.0f);
  EXPECT_TRUE(queue.empty());
}

TEST_F(GuiInputTest, TextWheelAndPointerLeaving) {
  GuiInputQueue queue;
  queue.push(TextTyped{"12"});
  queue.push(WheelTurned{0, 1});
  queue.push(WheelTurned{0, 1});
  queue.push(PointerMoved{3, 4});
  queue.push(PointerLeft{});
  queue.apply(io());
  EXPECT_EQ(io().InputQueueCharacters.Size, 2);
  // Unlike presses and releases, the two wheel turns add up within a single pass: 1 + 1 = 2.
  EXPECT_EQ(io().MouseWheel, 2.0f);
  // -FLT_MAX is the toolkit's position for a pointer that is not over the window.
  EXPECT_EQ(io().MousePos.x, -FLT_MAX);
  SDL_Event device{};
  device.type = SDL_AUDIODEVICEADDED;
  EXPECT_FALSE(queue.push_sdl(device));
}

TEST_F(GuiInputTest, WheelKeepsFractionsOfAStepAndItsDirection) {
  GuiInputQueue queue;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 0;  // the whole steps SDL counted: none yet
  wheel.wheel.preciseY = 0.25f;
  wheel.wheel.preciseX = -1.5f;
  ASSERT_TRUE(queue.push_sdl(wheel));
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  ASSERT_TRUE(queue.push_sdl(wheel));
  // The wheel values are zeroed before each apply, so each check sees only that pass's turns.
  io().MouseWheel = io().MouseWheelH = 0;
  queue.apply(io());
  // The plain turn adds 0.25 vertically and −1.5 horizontally, and the flipped turn adds the
  // negations, so each sum is 0. The lone flipped turn below gives −0.25 and 1.5.
  EXPECT_EQ(io().MouseWheel, 0.0f);  // the flipped turn cancels the first
  EXPECT_EQ(io().MouseWheelH, 0.0f);
  queue.push_sdl(wheel);
  io().MouseWheel = io().MouseWheelH = 0;
  queue.apply(io());
  EXPECT_EQ(io().MouseWheel, -0.25f);
  EXPECT_EQ(io().MouseWheelH, 1.5f);
}

}  // namespace
}  // namespace tavio::platform
