#pragma once
// Starts threads and joins them once they have ended, from a thread of its own, so that the
// thread that asks for them (the UI thread) never waits for one to be made or to end: making a
// thread (mapping its stack among other threads that map and unmap memory) blocked its maker for
// tens of milliseconds on a busy machine. Nothing is lost at the keeper's end: it waits for every
// thread it started (each must have been told to end by then) and joins it; a thread still
// running after `exit_wait` is logged and left to end with the process instead of holding the
// exit up for good. The process must then end without tearing down its static objects, which
// such a thread may still use: the program's `main` ends with `_Exit`.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace base {

class ThreadKeeper {
 public:
  // How a thread is made: `std::thread`, or a test's stand-in that holds the making back.
  using ThreadMaker = std::function<std::thread(std::function<void()> body)>;
  static std::thread make_thread(std::function<void()> body);

  static constexpr std::chrono::seconds kExitWait{5};

  // `name` names the keeper's thread (and its log lines: "{name}: ...").
  explicit ThreadKeeper(std::string name, std::chrono::steady_clock::duration exit_wait = kExitWait,
                        ThreadMaker make = make_thread);
  // Waits for every thread started (up to `exit_wait`) and joins it.
  ~ThreadKeeper();
  ThreadKeeper(const ThreadKeeper&) = delete;
  ThreadKeeper& operator=(const ThreadKeeper&) = delete;

  // Runs `body` on a new thread, made later by the keeper; returns at once. When no thread can
  // be made, `if_not_started` runs instead, on the keeper's thread. A body's escaping failure
  // is logged and ends only its thread.
  void start(std::function<void()> body, std::function<void()> if_not_started = {});

  // The starts not yet answered by a thread that was made and then joined, or by
  // `if_not_started`: 0 once every thread asked for has ended and been joined.
  std::size_t unjoined() const;

  // What the keeper and the threads it made share (defined beside the code).
  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread keeper_;
};

}  // namespace base
