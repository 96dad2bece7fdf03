#pragma once
// A wake-up shared by a thread that waits for any of several things (room in one channel, an
// item in another, a raised flag) and the parties that change them. Each change rings the bell;
// the waiter reads the count of rings before it looks at what it waits for, then sleeps until
// the count moves past what it read, so a ring between its look and its sleep is never lost.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace base {

class Doorbell {
 public:
  void ring();

  // How many times the bell has rung so far.
  std::uint64_t rings() const;

  // Waits until the bell has rung more than `seen` times, or until `timeout` passed. True when
  // it rang.
  bool wait_past(std::uint64_t seen, std::chrono::steady_clock::duration timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable rung_;
  std::uint64_t rings_ = 0;
};

}  // namespace base
