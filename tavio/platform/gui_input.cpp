/*
 * Turns SDL events into queued GUI input records and, once per pass, feeds a prefix of that queue
 * into the toolkit's IO state. push_sdl maps each SDL event to zero, one or two records. apply
 * drains records in order and keeps pointer, button and modifier state in the queue across passes,
 * writing it to the IO at the end. It stops at the first record that would change a button or key
 * already changed in this pass, or move the pointer after a button change; that record and the
 * rest stay queued for the next pass.
 */
#include "tavio/platform/gui_input.h"

#include <set>

namespace tavio::platform {
namespace {

// Maps SDL's button numbers to slots 0 to 2, which match the three entries of buttons_; any other
// button gives -1.
int button_index(std::uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

bool GuiInputQueue::push_sdl(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      push(PointerMoved{static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = button_index(event.button.button);
      // Buttons without a slot tell the GUI nothing, so the caller gets false.
      if (button < 0) return false;
      // The press happened where the pointer was then.
      push(PointerMoved{static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
      push(PointerButton{button, event.type == SDL_MOUSEBUTTONDOWN});
      return true;
    }
    case SDL_MOUSEWHEEL: {
      // A flipped wheel reports reversed values; multiplying by -1 turns them back.
      const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      // Fractions of a step from touchpads and smooth wheels count as they come.
      push(WheelTurned{event.wheel.preciseX * sign, event.wheel.preciseY * sign});
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      push(KeyChanged{event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.keysym.mod});
      return true;
    case SDL_TEXTINPUT: push(TextTyped{event.text.text}); return true;
    case SDL_WINDOWEVENT:
      // Only leaving the window becomes a record here; other window events return false.
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        push(PointerLeft{});
        return true;
      }
      return false;
    default: return false;
  }
}

void GuiInputQueue::apply(ImGuiIO& io) {
  // Each button or key changed in this pass; a failed insert means a second change, which ends
  // this pass's share.
  std::set<int> changed_buttons;
  std::set<int> changed_keys;
  while (!events_.empty()) {
    const GuiInputEvent& event = events_.front();
    if (const auto* moved = std::get_if<PointerMoved>(&event)) {
      // One pointer state per pass: for a press at (10,10) followed by a move to (50,50), the
      // toolkit would otherwise see the press at (50,50).
      if (!changed_buttons.empty()) break;
      pointer_ = ImVec2(moved->x, moved->y);
    } else if (std::holds_alternative<PointerLeft>(event)) {
      if (!changed_buttons.empty()) break;
      // -FLT_MAX on both axes is the toolkit's way of saying there is no pointer position.
      pointer_ = ImVec2(-FLT_MAX, -FLT_MAX);
    } else if (const auto* button = std::get_if<PointerButton>(&event)) {
      // A press and its release in one pass: the release waits, so the press lasts a whole pass.
      if (!changed_buttons.insert(button->button).second) break;
      buttons_[static_cast<std::size_t>(button->button)] = button->down;
    } else if (const auto* wheel = std::get_if<WheelTurned>(&event)) {
      // Wheel steps add up over the pass and never stop it.
      io.MouseWheelH += wheel->x;
      io.MouseWheel += wheel->y;
    } else if (const auto* modifiers = std::get_if<ModifiersSet>(&event)) {
      modifiers_ = modifiers->state;
    } else if (const auto* key = std::get_if<KeyChanged>(&event)) {
      const int index = static_cast<int>(key->scancode);
      // An out-of-range scancode is dropped without stopping the pass; continue skips the pop at
      // the bottom of the loop, so it pops here.
      if (index < 0 || index >= IM_ARRAYSIZE(io.KeysDown)) {
        events_.pop_front();
        continue;
      }
      if (!changed_keys.insert(index).second) break;
      io.KeysDown[index] = key->down;
      // The key's modifier snapshot replaces any earlier ModifiersSet.
      modifiers_ = key->modifiers;
    } else if (const auto* text = std::get_if<TextTyped>(&event)) {
      io.AddInputCharactersUTF8(text->text.c_str());
    }
    events_.pop_front();
  }
  // Written even when the queue was empty, to replace what the back-end read from SDL's state.
  io.MousePos = pointer_;
  for (std::size_t i = 0; i < buttons_.size(); ++i) io.MouseDown[i] = buttons_[i];
  io.KeyShift = (modifiers_ & KMOD_SHIFT) != 0;
  io.KeyCtrl = (modifiers_ & KMOD_CTRL) != 0;
  io.KeyAlt = (modifiers_ & KMOD_ALT) != 0;
  io.KeySuper = (modifiers_ & KMOD_GUI) != 0;
}

}  // namespace tavio::platform
