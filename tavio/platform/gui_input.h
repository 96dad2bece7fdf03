#pragma once
// A window's GUI input, queued as it arrives and handed to the toolkit once per GUI pass,
// before the pass starts. The toolkit's SDL back-end reads the pointer and Ctrl from SDL's
// global state, which pushed events (tests, chords sent to a text field) never change; here
// every event carries what it means.
//
// The toolkit sees one state per pass, so a press and its release in the same pass would be
// lost. A pass therefore takes events only until a button or key would change a second time
// (or the pointer would move after a button changed); the rest wait for the next pass.

#include <SDL.h>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <variant>

namespace tavio::platform {

struct PointerMoved {
  float x = 0;  // GUI points from the window's top-left corner
  float y = 0;
};
struct PointerLeft {};
struct PointerButton {
  int button = 0;  // 0 primary, 1 secondary, 2 middle
  bool down = false;
};
struct WheelTurned {
  float x = 0;  // steps; positive right and up
  float y = 0;
};
struct ModifiersSet {
  std::uint16_t state = 0;  // SDL's KMOD_ bits
};
struct KeyChanged {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  bool down = false;
  std::uint16_t modifiers = 0;  // SDL's KMOD_ bits at the change
};
struct TextTyped {
  std::string text;  // UTF-8
};
using GuiInputEvent =
    std::variant<PointerMoved, PointerLeft, PointerButton, WheelTurned, ModifiersSet, KeyChanged, TextTyped>;

class GuiInputQueue {
 public:
  void push(GuiInputEvent event) { events_.push_back(std::move(event)); }
  // Queues what an SDL event says to the GUI; false when it says nothing.
  bool push_sdl(const SDL_Event& event);
  // Hands this pass's share of the queue to the toolkit (with the pointer and buttons, which
  // the back-end overwrote from SDL's state); later events stay queued.
  void apply(ImGuiIO& io);
  bool empty() const { return events_.empty(); }

 private:
  std::deque<GuiInputEvent> events_;
  ImVec2 pointer_{-FLT_MAX, -FLT_MAX};
  std::array<bool, 3> buttons_{};
  std::uint16_t modifiers_ = 0;
};

}  // namespace tavio::platform
