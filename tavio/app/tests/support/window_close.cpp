/*
 * Sends the window a WM_PROTOCOLS client message naming WM_DELETE_WINDOW, on a connection opened
 * for this one message, as a window manager's close button would.
 */
#include "tavio/app/tests/support/window_close.h"

#include <X11/Xlib.h>

namespace tavio::testing {

bool ask_window_to_close(const std::string& display, const std::string& window) {
  Display* server = XOpenDisplay(display.c_str());
  if (server == nullptr) return false;
  // Ids come in hexadecimal ("0x400007") from xwininfo and in decimal from xdotool.
  const Window id = std::stoul(window, nullptr, 0);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(server, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(server, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask delivers the message to the client that made the window; XSync then waits
  // until the server has processed it.
  const bool sent = XSendEvent(server, id, False, NoEventMask, &event) != 0;
  XSync(server, False);
  XCloseDisplay(server);
  return sent;
}

}  // namespace tavio::testing
