/*
 * Turns SDL events into calls on one LoopHandler. run alternates waiting as the control flow says,
 * draining pending events through dispatch, and delivering the merged redraw requests. dispatch
 * maps each SDL event to the window it names and to a WindowEvent kind, dropping events that name
 * no window. The modifier state kept per window across calls turns key events into
 * ModifiersChanged only when the masked bits change. Every delivery first checks exit_requested_,
 * so once exit is called only exiting still reaches the handler.
 */
#include "tavio/platform/event_loop.h"

#include <algorithm>

namespace tavio::platform {
namespace {

// Lock keys (Caps, Num, Scroll) and the mode key are masked out, so toggling one of them alone
// never produces a ModifiersChanged.
constexpr uint16_t kModifierMask = KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI;

// The window an input event belongs to; 0 for events of no window.
WindowId window_of(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: return event.tfinger.windowID;
    case SDL_MULTIGESTURE: {
      // A touch gesture names no window: it belongs to the one under the pointer.
      SDL_Window* focus = SDL_GetMouseFocus();
      return focus != nullptr ? SDL_GetWindowID(focus) : 0;
    }
    default: return 0;
  }
}

}  // namespace

std::optional<std::pair<WindowId, WindowEvent>> take_drop_event(SDL_Event& event) {
  switch (event.type) {
    case SDL_DROPBEGIN: return std::make_pair(event.drop.windowID, WindowEvent{DropBegan{}, std::nullopt});
    case SDL_DROPCOMPLETE: return std::make_pair(event.drop.windowID, WindowEvent{DropCompleted{}, std::nullopt});
    case SDL_DROPFILE: {
      // The path is copied before SDL_free releases it, and a null path becomes empty. Clearing
      // the field keeps a later reading of this event from reaching freed memory.
      std::string path = event.drop.file != nullptr ? event.drop.file : "";
      SDL_free(event.drop.file);
      event.drop.file = nullptr;
      return std::make_pair(event.drop.windowID, WindowEvent{FileDropped{std::move(path)}, std::nullopt});
    }
    default: return std::nullopt;
  }
}

void RedrawQueue::request(WindowId window) {
  // A linear search keeps one entry per window in first-request order: requesting 7, 3, 7 leaves
  // [7, 3].
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

std::vector<WindowId> RedrawQueue::take() {
  std::vector<WindowId> taken;
  // The swap hands over the pending list and leaves the queue empty. Requests made while the taken
  // windows are delivered go into a fresh list for the next turn.
  taken.swap(windows_);
  return taken;
}

EventLoop::EventLoop(std::unique_ptr<EventSource> source) : source_(std::move(source)) {}

base::Status EventLoop::run(LoopHandler& handler) {
  base::Status status;
  exit_requested_ = false;  // a loop may run again after it ended (tests drive it in parts)
  handler.resumed(*this);
  bool first_turn = true;
  while (!exit_requested_) {
    if (!first_turn && redraws_->empty()) {
      switch (control_flow_.kind) {
        case ControlFlow::Kind::Poll: break;
        case ControlFlow::Kind::Wait: status = source_->wait(std::nullopt); break;
        case ControlFlow::Kind::WaitUntil:
          // A wait that ends early without an event is resumed until the deadline.
          while (status.ok() && source_->now() < control_flow_.deadline) {
            status = source_->wait(control_flow_.deadline);
            SDL_Event peek;
            // An event that ends the wait is dispatched here and stops this inner loop; the poll
            // loop below takes any others. A wait that returns empty before the deadline is simply
            // repeated.
            if (status.ok() && source_->poll(peek)) {
              dispatch(handler, peek);
              break;
            }
          }
          break;
      }
      // A failed wait ends the loop without exit being called, yet exiting still runs and the
      // error is returned.
      if (!status.ok()) break;
    }
    first_turn = false;
    SDL_Event event;
    while (!exit_requested_ && source_->poll(event)) dispatch(handler, event);
    for (WindowId window : redraws_->take()) {
      // An exit called from one redraw skips the remaining ones, and their requests are dropped
      // along with the taken list.
      if (exit_requested_) break;
      deliver(handler, window, WindowEvent{RedrawRequested{}, std::nullopt});
    }
    if (exit_requested_) break;
    handler.about_to_wait(*this);
  }
  handler.exiting(*this);
  return status;
}

void EventLoop::deliver(LoopHandler& handler, WindowId window, WindowEvent event) {
  if (exit_requested_) return;
  handler.window_event(*this, window, event);
}

void EventLoop::dispatch(LoopHandler& handler, const SDL_Event& event) {
  if (event.type == SDL_AUDIODEVICEREMOVED) {
    if (event.adevice.iscapture == 0) handler.audio_device_removed(*this);
    return;
  }
  if (event.type == SDL_DROPBEGIN || event.type == SDL_DROPFILE || event.type == SDL_DROPCOMPLETE) {
    // dispatch gets a const event, while take_drop_event frees the path through the event it is
    // given. It therefore works on a copy that shares the same file pointer.
    SDL_Event copy = event;
    auto drop = take_drop_event(copy);
    // A drop that names window 0 is not delivered, but its path has still been freed.
    if (drop && drop->first != 0) deliver(handler, drop->first, std::move(drop->second));
    return;
  }
  const WindowId window = window_of(event);
  if (window == 0) return;  // other device events, quit requests and the like are not handled
  switch (event.type) {
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          int width = event.window.data1;
          int height = event.window.data2;
          // The event carries the size in window units. When the window is found, its GL drawable
          // size replaces it, and negative values clamp to 0 before the unsigned cast.
          if (SDL_Window* sdl = SDL_GetWindowFromID(window)) SDL_GL_GetDrawableSize(sdl, &width, &height);
          deliver(handler, window,
                  {Resized{static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0))},
                   event});
          return;
        }
        case SDL_WINDOWEVENT_CLOSE: deliver(handler, window, {CloseRequested{}, event}); return;
        case SDL_WINDOWEVENT_FOCUS_GAINED: deliver(handler, window, {Focused{true}, event}); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: deliver(handler, window, {Focused{false}, event}); return;
        case SDL_WINDOWEVENT_HIDDEN: deliver(handler, window, {Occluded{true}, event}); return;
        case SDL_WINDOWEVENT_SHOWN: deliver(handler, window, {Occluded{false}, event}); return;
        case SDL_WINDOWEVENT_EXPOSED:
          // The window system lost the window's picture: draw it again.
          redraws_->request(window);
          deliver(handler, window, {OtherInput{}, event});
          return;
        default: deliver(handler, window, {OtherInput{}, event}); return;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Left Shift held with Caps Lock on gives KMOD_LSHIFT|KMOD_CAPS; masking leaves KMOD_LSHIFT.
      // That is compared with this window's last state, which is 0 the first time the window is
      // seen.
      const auto state = static_cast<uint16_t>(event.key.keysym.mod & kModifierMask);
      auto it = std::find_if(modifiers_.begin(), modifiers_.end(), [&](const auto& m) { return m.first == window; });
      const uint16_t before = it == modifiers_.end() ? 0 : it->second;
      if (it == modifiers_.end()) {
        modifiers_.emplace_back(window, state);
      } else {
        it->second = state;
      }
      // ModifiersChanged is delivered before the key event that caused it and carries no raw SDL
      // event.
      if (state != before) deliver(handler, window, {ModifiersChanged{state}, std::nullopt});
      deliver(handler, window,
              {KeyboardInput{event.key.keysym.sym, event.key.keysym.scancode, event.type == SDL_KEYDOWN,
                             event.key.repeat != 0},
               event});
      return;
    }
    case SDL_TEXTINPUT: deliver(handler, window, {TextInput{event.text.text}, event}); return;
    default: deliver(handler, window, {OtherInput{}, event}); return;
  }
}

}  // namespace tavio::platform
