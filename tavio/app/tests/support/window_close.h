#pragma once
// Closing a window as a user does with its close button: on a server without a window manager,
// the test sends the window what a window manager would, WM_PROTOCOLS with WM_DELETE_WINDOW.

#include <string>

namespace tavio::testing {

// Asks the window (an id as xwininfo or xdotool prints it) on the display to close; false when
// the request could not be sent.
bool ask_window_to_close(const std::string& display, const std::string& window);

}  // namespace tavio::testing
