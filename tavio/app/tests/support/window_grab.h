#pragma once
// Pixels of a window on an X server, read from the server itself. Grabbing a small region takes
// well under a millisecond, so a state the program shows for a fraction of a second can be
// watched for; a screenshot tool takes a tenth of a second or more per picture.

#include <optional>
#include <string>

#include "tavio/app/tests/support/gui_render.h"

struct _XDisplay;

namespace tavio::testing {

class WindowGrab {
 public:
  // Nothing can be grabbed when the display cannot be opened.
  explicit WindowGrab(const std::string& display);
  ~WindowGrab();
  WindowGrab(const WindowGrab&) = delete;
  WindowGrab& operator=(const WindowGrab&) = delete;

  // The window's pixels in [left, left + width) × [top, top + height), counted from its top left
  // corner (a window id as xdotool prints it); nothing when it cannot be read.
  std::optional<PpmImage> region(const std::string& window, int left, int top, unsigned width, unsigned height);

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace tavio::testing
