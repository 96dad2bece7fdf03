/*
 * Keeps a ring count under one mutex. A waiter compares the count with the value it read earlier,
 * so a ring before its wait still wakes it.
 */
#include "base/doorbell.h"

namespace base {

void Doorbell::ring() {
  {
    std::lock_guard lock(mutex_);
    ++rings_;
  }
  rung_.notify_all();
}

std::uint64_t Doorbell::rings() const {
  std::lock_guard lock(mutex_);
  return rings_;
}

bool Doorbell::wait_past(std::uint64_t seen, std::chrono::steady_clock::duration timeout) const {
  std::unique_lock lock(mutex_);
  return rung_.wait_for(lock, timeout, [&] { return rings_ != seen; });
}

}  // namespace base
