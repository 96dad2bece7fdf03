#pragma once
// A private X server (Xvfb) for tests that open windows, started on first use and stopped
// when the test process ends. Tests never use the display they were started from.

#include <string>

namespace tavio::platform::testing {

// Starts the server once and points DISPLAY (and SDL) at it; returns the display name, or an
// empty text when the server cannot be started (the reason is printed).
std::string start_xvfb();

}  // namespace tavio::platform::testing
