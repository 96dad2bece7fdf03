#pragma once
// Keeping the system awake while exports run: a sleep lock taken from systemd-logind over the
// system bus and held as the descriptor it hands out; closing the descriptor releases it.

#include <memory>
#include <string>

#include "base/result.h"

namespace tavio::platform {

class SleepInhibitor {
 public:
  virtual ~SleepInhibitor() = default;
  // Asks the system not to sleep, for the reason given; an error when it cannot be asked or
  // refuses.
  virtual base::Status hold(const std::string& why) = 0;
  // Gives the lock back (nothing when none is held).
  virtual void release() = 0;
};

// The systemd-logind lock ("sleep", by "Orvan Tavio", mode "block").
std::unique_ptr<SleepInhibitor> make_logind_sleep_inhibitor();

}  // namespace tavio::platform
