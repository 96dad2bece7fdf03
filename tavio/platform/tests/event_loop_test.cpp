/*
 * Drives EventLoop with a scripted FakeSource and a logging Recorder, then checks the handler's
 * log, the turn times and the waits the loop asked the source for. The fake clock moves only
 * inside wait, to the next scripted event or to the deadline, so each test can predict exactly
 * when every turn runs. The tests cover the three control flows, how redraw requests merge and
 * where they fall in a turn, exit, a failing source, and how SDL window and key events become
 * WindowEvent alternatives. Recorder exits any run after 51 turns, so a loop that never stops
 * still ends the test.
 */
#include "tavio/platform/event_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tavio::platform {
namespace {

using namespace std::chrono_literals;

// Scripted events at given times and a clock that only moves when the loop waits.
class FakeSource final : public EventSource {
 public:
  // A scripted event and the clock time from which poll may hand it out.
  struct Timed {
    Instant at;
    SDL_Event event;
  };

  // The loop reads its time here; it changes only when wait moves it.
  Instant now() override { return now_; }

  // Hands out only the front event, and only once the clock has reached its time, so a due event
  // behind one not yet due waits too; tests add events in time order.
  bool poll(SDL_Event& event) override {
    if (events_.empty() || events_.front().at > now_) return false;
    event = events_.front().event;
    events_.pop_front();
    return true;
  }

  // Records each deadline asked for, then jumps the clock instead of sleeping; fail_waits makes
  // every call fail with the text SourceFailureEndsTheRunWithItsText expects.
  base::Status wait(std::optional<Instant> deadline) override {
    waits.push_back(deadline);
    if (fail_waits) return base::make_error("event loop: the display went away");
    // Example: deadline start + 250ms and an event at start + 40ms, so the event comes first and
    // the clock moves to 40ms; with no event queued it moves to 250ms. std::max keeps the clock
    // from going back when the time is already past. With neither event nor deadline a real source
    // would block forever, so the fake flags stuck and returns.
    const bool event_first = !events_.empty() && (!deadline || events_.front().at <= *deadline);
    if (event_first) {
      now_ = std::max(now_, events_.front().at);
    } else if (deadline) {
      now_ = std::max(now_, *deadline);
    } else {
      ADD_FAILURE() << "the loop waits forever with nothing to come";
      stuck = true;
    }
    return {};
  }

  void add(Instant at, SDL_Event event) { events_.push_back({at, event}); }

  // Placed 1000 s past the zero instant so tests can use earlier times, such as start - 1s.
  Instant start = Instant{} + 1000s;
  std::vector<std::optional<Instant>> waits;
  bool fail_waits = false;
  bool stuck = false;

 private:
  // start is declared above now_, so it is initialized first and can be read here.
  Instant now_ = start;
  std::deque<Timed> events_;
};

// Builds a zeroed SDL window event; data1 and data2 carry the new size for a size change.
SDL_Event window_event(WindowId window, SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window;
  event.window.event = id;
  event.window.data1 = data1;
  event.window.data2 = data2;
  return event;
}

// Builds a zeroed key event; SDL keeps repeat as a number, hence 1 or 0.
SDL_Event key_event(WindowId window, bool down, SDL_Keycode key, uint16_t mod, bool repeat = false) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = window;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  event.key.repeat = repeat ? 1 : 0;
  return event;
}

// Gives each WindowEvent alternative a short line for the log; any alternative not named here,
// such as the one for a move or a mouse motion, reads "input <window>".
std::string describe(WindowId window, const WindowEvent& event) {
  const std::string id = std::to_string(window);
  return std::visit(
      [&](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Resized>) return "resized " + id + " " + std::to_string(e.width) + "x" + std::to_string(e.height);
        if constexpr (std::is_same_v<T, CloseRequested>) return "close " + id;
        if constexpr (std::is_same_v<T, Focused>) return std::string(e.focused ? "focus " : "unfocus ") + id;
        if constexpr (std::is_same_v<T, KeyboardInput>)
          return std::string(e.pressed ? "key down " : "key up ") + id + (e.repeat ? " repeat" : "");
        if constexpr (std::is_same_v<T, ModifiersChanged>) return "modifiers " + id + " " + std::to_string(e.state);
        if constexpr (std::is_same_v<T, Occluded>) return std::string(e.occluded ? "occluded " : "visible ") + id;
        if constexpr (std::is_same_v<T, RedrawRequested>) return "redraw " + id;
        return "input " + id;
      },
      event.kind);
}

// Records every call; `on_turn` runs inside about_to_wait with the turn's number (from 0).
class Recorder final : public LoopHandler {
 public:
  void resumed(EventLoop& loop) override {
    log.push_back("resumed");
    if (on_resumed) on_resumed(loop);
  }
  void window_event(EventLoop& loop, WindowId window, const WindowEvent& event) override {
    log.push_back(describe(window, event));
    if (on_event) on_event(loop, window, event);
  }
  // turns counts the calls already made, so on_turn sees 0 on the first; once 51 turns have run
  // the recorder exits on its own, so a loop that never honours its handlers still returns.
  void about_to_wait(EventLoop& loop) override {
    log.push_back("wait");
    turn_times.push_back(loop.now());
    if (on_turn) on_turn(loop, turns);
    ++turns;
    if (turns > 50) loop.exit();
  }
  void exiting(EventLoop&) override { log.push_back("exiting"); }

  std::vector<std::string> log;
  std::vector<Instant> turn_times;
  int turns = 0;
  std::function<void(EventLoop&)> on_resumed;
  std::function<void(EventLoop&, WindowId, const WindowEvent&)> on_event;
  std::function<void(EventLoop&, int)> on_turn;
};

// One wait_until: the loop asks the source to wait once, with exactly that deadline, and the next
// turn runs at it.
TEST(EventLoopTest, WaitUntilWakesAtTheDeadline) {
  auto source = std::make_unique<FakeSource>();
  FakeSource* fake = source.get();
  EventLoop loop(std::move(source));
  Recorder handler;
  const Instant deadline = fake->start + 250ms;
  handler.on_turn = [&](EventLoop& l, int turn) {
    if (turn == 0) l.set_control_flow(ControlFlow::wait_until(deadline));
    if (turn == 1) l.exit();
  };
  ASSERT_TRUE(loop.run(handler).ok());
  ASSERT_EQ(handler.turn_times.size(), 2u);
  EXPECT_EQ(handler.turn_times[0], fake->start);  // the first turn never waits
  EXPECT_EQ(handler.turn_times[1], deadline);
  ASSERT_EQ(fake->waits.size(), 1u);
  EXPECT_EQ(fake->waits[0], deadline);
  EXPECT_EQ(handler.log, (std::vector<std::string>{"resumed", "wait", "wait", "exiting"}));
}

// The focus event at 40 ms wakes the loop before the 250 ms deadline and is delivered before the
// second about_to_wait.
TEST(EventLoopTest, AnEventEndsAWaitUntilEarly) {
  auto source = std::make_unique<FakeSource>();
  FakeSource* fake = source.get();
  fake->add(fake->start + 40ms, window_event(7, SDL_WINDOWEVENT_FOCUS_GAINED));
  EventLoop loop(std::move(source));
  Recorder handler;
  handler.on_turn = [&](EventLoop& l, int turn) {
    if (turn == 0) l.set_control_flow(ControlFlow::wait_until(fake->start + 250ms));
    if (turn == 1) l.exit();
  };
  ASSERT_TRUE(loop.run(handler).ok());
  ASSERT_EQ(handler.turn_times.size(), 2u);
  EXPECT_EQ(handler.turn_times[1], fake->start + 40ms);
  EXPECT_EQ(handler.log, (std::vector<std::string>{"resumed", "wait", "focus 7", "wait", "exiting"}));
}

// A deadline already passed means no wait call at all, and the next turn runs at the same clock
// time.
TEST(EventLoopTest, DeadlineInThePastDoesNotWait) {
  auto source = std::make_unique<FakeSource>();
  FakeSource* fake = source.get();
  EventLoop loop(std::move(source));
  Recorder handler;
  handler.on_turn = [&](EventLoop& l, int turn) {
    if (turn == 0) l.set_control_flow(ControlFlow::wait_until(fake->start - 1s));
    if (turn == 1) l.exit();
  };
  ASSERT_TRUE(loop.run(handler).ok());
  EXPECT_TRUE(fake->waits.empty());
  EXPECT_EQ(handler.turn_times[1], fake->start);
}

// With poll set on every turn, six turns run without a single wait.
TEST(EventLoopTest, PollNeverWaits) {
  auto source = std::make_unique<FakeSource>();
  FakeSource* fake = source.get();
  EventLoop loop(std::move(source));
  Recorder handler;
  handler.on_turn = [&](EventLoop& l, int turn) {
    l.set_control_flow(ControlFlow::poll());
    if (turn == 5) l.exit();
  };
  ASSERT_TRUE(loop.run(handler).ok());
  EXPECT_EQ(handler.turns, 6);
  EXPECT_TRUE(fake->waits.empty());
}

// Three requests from resumed give one redraw per window, in first-request order, after the turn's
// events; the close handler's extra request for window 1 merges into the pending one.
TEST(EventLoopTest, RedrawRequestsMergePerWindowAndComeAfterTheEvents) {
  auto source = std::make_unique<FakeSource>();
  FakeSource* fake = source.get();
  fake->add(fake->start, window_event(2, SDL_WINDOWEVENT_FOCUS_GAINED));
  fake->add(fake->start, window_event(1, SDL_WINDOWEVENT_CLOSE));
  EventLoop loop(std::move(source));
  Recorder handler;
  handler.on_resumed = [](EventLoop& l) {
    l.request_redraw(2);
    l.request_redraw(1);
    l.request_redraw(2);
  };
  handler.on_event = [](EventLoop& l, WindowId window, const WindowEvent& event) {
    if (std::holds_alternative<CloseRequested>(event.kind)) l.request_redraw(window);
    // A request made while redraws are delivered waits for the next turn.
    if (std::holds_alternative<RedrawRequested>(event.kind) && window == 1) l.request_redraw(1);
  };
  handler.on_turn = [](EventLoop& l, int turn) {
    if (turn == 1) l.exit();
  };
  ASSERT_TRUE(loop.run(handler).ok());
  // In the second turn the request made while redraw 1 was delivered comes out, again before
  // about_to_wait.
  EXPECT_EQ(handler.log, (std::vector<std::string>{"resumed", "focus 2", "close 1",
                                                   "redraw 2", "redraw 1", "wait", "redraw 1", "wait", "exiting"}));
}

// A pending redraw overrides both wait and wait_until: the loop never calls the source's wait, so
// the clock never moves and each redraw arrives with zero waits recorded.
TEST(EventLoopTest, NoSleepWhileARedrawIsPending) {
  auto source = std::make_unique<FakeSource>();
  FakeSource* fake = source.get();
  EventLoop loop(std::move(source));
  Recorder handler;
  std::vector<size_t> waits_before_redraw;
  handler.on_event = [&](EventLoop&, WindowId, const WindowEvent& event) {
    if (std::holds_alternative<RedrawRequested>(event.kind)) waits_before_redraw.push_back(fake->waits.size());
  };
  handler.on_turn = [&](EventLoop& l, int turn) {
    if (turn == 0) {
      // Wait with no deadline, but a redraw is pending: the next turn must come at once.
      l.set_control_flow(ControlFlow::wait());
      l.request_redraw(3);
    }
    if (turn == 1) {
      l.set_control_flow(ControlFlow::wait_until(fake->start + 10s));
      l.request_redraw(3);
    }
    if (turn == 2) l.exit();
  };
  ASSERT_TRUE(loop.run(handler).ok());
  EXPECT_TRUE(fake->waits.empty());
  EXPECT_EQ(waits_before_redraw, (std::vector<size_t>{0, 0}));
  EXPECT_EQ(handler.turn_times.back(), fake->start);
  EXPECT_FALSE(fake->stuck);
}

// exit from the close handler drops the queued focus event, the pending redraw and about_to_wait;
// only exiting still runs.
TEST(EventLoopTest, ExitStopsEveryHandlerButExiting) {
  auto source = std::make_unique<FakeSource>();
  FakeSource* fake = source.get();
  fake->add(fake->start, window_event(1, SDL_WINDOWEVENT_CLOSE));
  fake->add(fake->start, window_event(1, SDL_WINDOWEVENT_FOCUS_LOST));
  EventLoop loop(std::move(source));
  Recorder handler;
  handler.on_resumed = [](EventLoop& l) { l.request_redraw(1); };
  handler.on_event = [](EventLoop& l, WindowId, const WindowEvent& event) {
    if (std::holds_alternative<CloseRequested>(event.kind)) l.exit();
  };
  ASSERT_TRUE(loop.run(handler).ok());
  EXPECT_EQ(handler.log, (std::vector<std::string>{"resumed", "close 1", "exiting"}));
}

// With the default control flow the loop waits after the first turn; that failing wait ends run
// with the source's error text, and exiting is still called.
TEST(EventLoopTest, SourceFailureEndsTheRunWithItsText) {
  auto source = std::make_unique<FakeSource>();
  source->fail_waits = true;
  EventLoop loop(std::move(source));
  Recorder handler;
  const auto status = loop.run(handler);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "event loop: the display went away");
  EXPECT_EQ(handler.log, (std::vector<std::string>{"resumed", "wait", "exiting"}));
}

TEST(EventLoopTest, WindowEventsAreTranslated) {
  auto source = std::make_unique<FakeSource>();
  FakeSource* fake = source.get();
  const Instant t = fake->start;
  fake->add(t, window_event(4, SDL_WINDOWEVENT_SIZE_CHANGED, 640, 0));
  fake->add(t, window_event(4, SDL_WINDOWEVENT_HIDDEN));
  fake->add(t, window_event(4, SDL_WINDOWEVENT_SHOWN));
  fake->add(t, window_event(4, SDL_WINDOWEVENT_MOVED, 5, 5));
  fake->add(t, key_event(4, true, SDLK_LCTRL, KMOD_LCTRL));
  fake->add(t, key_event(4, true, SDLK_z, KMOD_LCTRL | KMOD_NUM));  // lock keys do not count
  fake->add(t, key_event(4, true, SDLK_z, KMOD_LCTRL, true));
  fake->add(t, key_event(4, false, SDLK_LCTRL, 0));
  fake->add(t, key_event(5, true, SDLK_a, 0));
  SDL_Event quit{};
  quit.type = SDL_QUIT;  // not a window's: ignored
  fake->add(t, quit);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = 5;
  fake->add(t, motion);
  EventLoop loop(std::move(source));
  Recorder handler;
  std::vector<bool> raw_present;
  // Notes, for each delivered event, whether the SDL event came with it.
  handler.on_event = [&](EventLoop&, WindowId, const WindowEvent& event) { raw_present.push_back(event.raw.has_value()); };
  handler.on_turn = [](EventLoop& l, int) { l.exit(); };
  ASSERT_TRUE(loop.run(handler).ok());
  // SIZE_CHANGED gives Resized from data1 and data2, HIDDEN and SHOWN give Occluded, and MOVED and
  // mouse motion fall to other alternatives. Pressing left Ctrl first reports the new modifier
  // state, 64 being KMOD_LCTRL, then the key; the z presses keep that state, as NumLock is left
  // out, so no change is reported; releasing Ctrl reports 0. Window 5's key brings no change since
  // the state is 0 already.
  const std::vector<std::string> expected = {
      "resumed",      "resized 4 640x0", "occluded 4",     "visible 4",     "input 4",      "modifiers 4 64",
      "key down 4",   "key down 4",      "key down 4 repeat", "modifiers 4 0", "key up 4", "key down 5", "input 5",
      "wait",         "exiting"};
  EXPECT_EQ(handler.log, expected);
  // Every event but the synthesized modifier changes carries the window system's event.
  EXPECT_EQ(std::count(raw_present.begin(), raw_present.end(), false), 2);
}

// An exposed window gets its redraw in the same turn, right after the event and before
// about_to_wait, with no request from the handler.
TEST(EventLoopTest, ExposedWindowIsRedrawnInTheSameTurn) {
  auto source = std::make_unique<FakeSource>();
  FakeSource* fake = source.get();
  fake->add(fake->start, window_event(9, SDL_WINDOWEVENT_EXPOSED));
  EventLoop loop(std::move(source));
  Recorder handler;
  handler.on_turn = [](EventLoop& l, int) { l.exit(); };
  ASSERT_TRUE(loop.run(handler).ok());
  EXPECT_EQ(handler.log, (std::vector<std::string>{"resumed", "input 9", "redraw 9", "wait", "exiting"}));
}

}  // namespace
}  // namespace tavio::platform
