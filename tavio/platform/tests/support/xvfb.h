#pragma once
// A private X server (Xvfb) for tests that open windows, started on first use and stopped
// when the test process ends. Tests never use the display they were started from.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavio::platform::testing {

// Starts the server once and points DISPLAY (and SDL) at it on every call; returns the display name, or an
// empty text when the server cannot be started (the reason is printed).
std::string start_xvfb();

// A server of the caller's own, started with extra arguments (a font path, say) and stopped
// with the object. DISPLAY is left as it is.
class PrivateXvfb {
 public:
  explicit PrivateXvfb(const std::vector<std::string>& extra_arguments);
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  // The display name, or an empty text when the server could not be started.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace tavio::platform::testing
