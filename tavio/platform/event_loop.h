#pragma once
// The event-loop driver: turns the window system's events into calls of one handler with
// four entry points, in turns:
//
//   1. wait, as the control flow says (never while a redraw is pending or before the first turn);
//   2. every pending event goes to `window_event`, in arrival order;
//   3. every window whose redraw was requested gets one `RedrawRequested`, in request order
//      (requests made while these are delivered wait for the next turn);
//   4. `about_to_wait`, which may set the control flow for the coming wait.
//
// `resumed` comes once before the first turn, `exiting` once after the last. After `exit`
// no handler but `exiting` is called.

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace tavio::platform {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using WindowId = uint32_t;

struct ControlFlow {
  enum class Kind { Wait, Poll, WaitUntil };
  Kind kind = Kind::Wait;
  Instant deadline{};

  static ControlFlow wait() { return {Kind::Wait, {}}; }
  static ControlFlow poll() { return {Kind::Poll, {}}; }
  static ControlFlow wait_until(Instant deadline) { return {Kind::WaitUntil, deadline}; }
};

// Window events. Sizes are physical pixels.
struct Resized {
  uint32_t width = 0;
  uint32_t height = 0;
};
struct CloseRequested {};
struct Focused {
  bool focused = false;
};
struct KeyboardInput {
  SDL_Keycode key = SDLK_UNKNOWN;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  bool pressed = false;
  bool repeat = false;
};
// Shift, control, alt and super as SDL's KMOD_ bits (lock keys left out).
struct ModifiersChanged {
  uint16_t state = 0;
};
struct Occluded {
  bool occluded = false;
};
struct RedrawRequested {};
// Text a key (or an input method) typed, UTF-8; it follows the key-down that typed it.
struct TextInput {
  std::string text;
};
// Pointer, wheel and everything else that only feeds the window's GUI.
struct OtherInput {};
// Files dropped on a window from another program: the drop begins, each file's path arrives,
// the drop completes.
struct DropBegan {};
struct FileDropped {
  std::string path;
};
struct DropCompleted {};

struct WindowEvent {
  std::variant<Resized, CloseRequested, Focused, KeyboardInput, ModifiersChanged, Occluded, RedrawRequested,
               TextInput, OtherInput, DropBegan, FileDropped, DropCompleted>
      kind;
  // The window system's own event, for the GUI's input; none for redraws.
  std::optional<SDL_Event> raw;
};

// Where the loop takes its events and time from.
class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual Instant now() = 0;
  // Takes one pending event without waiting; false when there is none.
  virtual bool poll(SDL_Event& event) = 0;
  // Returns when an event is pending or, with a deadline, when it has passed (it may return
  // early; the loop then waits again). An error ends the loop.
  virtual base::Status wait(std::optional<Instant> deadline) = 0;
};

// A drop event as the window event it becomes, with the window it names; none for other
// events. The path SDL allocated for a dropped file is copied and freed here, so the event
// must not be used again.
std::optional<std::pair<WindowId, WindowEvent>> take_drop_event(SDL_Event& event);

class EventLoop;

class LoopHandler {
 public:
  virtual ~LoopHandler() = default;
  virtual void resumed(EventLoop& loop) = 0;
  virtual void window_event(EventLoop& loop, WindowId window, const WindowEvent& event) = 0;
  virtual void about_to_wait(EventLoop& loop) = 0;
  virtual void exiting(EventLoop& loop) = 0;
  // The output device the program plays sound on went away.
  virtual void audio_device_removed(EventLoop&) {}
};

// Redraw requests merged per window, kept in request order.
class RedrawQueue {
 public:
  void request(WindowId window);
  std::vector<WindowId> take();
  bool empty() const { return windows_.empty(); }

 private:
  std::vector<WindowId> windows_;
};

class EventLoop {
 public:
  // The loop over SDL's events. SDL video starts here and stops when the loop is destroyed,
  // so windows, their GL devices and GUI contexts go before it. Only one such loop exists at
  // a time.
  // A headless loop needs no display: its windows are SDL's dummy windows (sizes, titles,
  // no pixels on any screen) and everything is drawn offscreen on an EGL surfaceless device.
  // Any other loop needs a display: without one it is the error "create window: no display",
  // never SDL's offscreen or dummy video, whose windows nobody could see.
  static base::Result<std::unique_ptr<EventLoop>> create(bool headless = false);
  // A loop over any event source (tests drive it with scripted events and a fake clock).
  explicit EventLoop(std::unique_ptr<EventSource> source);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Runs until `exit`; fails with the event source's error text.
  base::Status run(LoopHandler& handler);

  void set_control_flow(ControlFlow flow) { control_flow_ = flow; }
  ControlFlow control_flow() const { return control_flow_; }
  void exit() { exit_requested_ = true; }
  bool exit_requested() const { return exit_requested_; }
  Instant now() { return source_->now(); }

  // One RedrawRequested for the window, however often this is called before it is delivered.
  void request_redraw(WindowId window) { redraws_->request(window); }
  const std::shared_ptr<RedrawQueue>& redraw_queue() const { return redraws_; }

  // Whether SDL video runs under this loop (windows can only be made then).
  bool has_video() const { return owns_sdl_; }
  bool headless() const { return headless_; }

 private:
  void dispatch(LoopHandler& handler, const SDL_Event& event);
  void deliver(LoopHandler& handler, WindowId window, WindowEvent event);

  std::unique_ptr<EventSource> source_;
  std::shared_ptr<RedrawQueue> redraws_ = std::make_shared<RedrawQueue>();
  ControlFlow control_flow_;
  bool exit_requested_ = false;
  bool owns_sdl_ = false;
  bool headless_ = false;
  // Modifier state last reported per window, so changes become ModifiersChanged events.
  std::vector<std::pair<WindowId, uint16_t>> modifiers_;
};

}  // namespace tavio::platform
