/*
 * Records the client messages that programs send toward the root window, as a window manager would
 * see them. Its own connection selects substructure notification on the root, and received()
 * drains whatever is pending into a list that keeps growing, turning each message into words.
 * Connection holds the display and the interned atoms that words_of needs. for_window drains
 * first, then filters that list by window id.
 */
#include "tavio/app/tests/support/window_manager_requests.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>

namespace tavio::testing {

struct WindowManagerRequests::Connection {
  Display* display = nullptr;
  Atom wm_state = 0;
  Atom change_state = 0;
  // The states a window asks for, by name; other atoms are written as numbers.
  std::map<Atom, std::string> states;

  std::string words_of(const XClientMessageEvent& message) const;
};

namespace {

std::string atom_name(Display* display, Atom atom) {
  char* name = XGetAtomName(display, atom);
  std::string text = name != nullptr ? name : std::to_string(atom);
  if (name != nullptr) XFree(name);
  return text;
}

}  // namespace

std::string WindowManagerRequests::Connection::words_of(const XClientMessageEvent& message) const {
  if (message.message_type == change_state) {
    // For WM_CHANGE_STATE the first long is the state asked for; only IconicState gets a name.
    return message.data.l[0] == IconicState ? "WM_CHANGE_STATE iconic" : "WM_CHANGE_STATE " + std::to_string(message.data.l[0]);
  }
  std::string words = atom_name(display, message.message_type);
  if (message.message_type != wm_state) return words;
  // The first long of a _NET_WM_STATE message is the action: 0 remove, 1 add, 2 toggle; any other
  // value is written as its number.
  static const char* const actions[] = {"remove", "add", "toggle"};
  const long action = message.data.l[0];
  words += " ";
  words += action >= 0 && action <= 2 ? actions[action] : std::to_string(action);
  // The second and third longs are the states being changed; a zero is an unused slot and is
  // skipped, so "add FULLSCREEN" with an empty second slot gives three words.
  for (int i = 1; i <= 2; ++i) {
    const Atom state = static_cast<Atom>(message.data.l[i]);
    if (state == 0) continue;
    const auto named = states.find(state);
    words += " " + (named != states.end() ? named->second : std::to_string(state));
  }
  return words;
}

WindowManagerRequests::WindowManagerRequests(const std::string& display) : connection_(std::make_unique<Connection>()) {
  Connection& c = *connection_;
  c.display = XOpenDisplay(display.c_str());
  // Without a display the atoms stay zero, and received() returns the list unchanged, which is
  // empty.
  if (c.display == nullptr) return;
  c.wm_state = XInternAtom(c.display, "_NET_WM_STATE", False);
  c.change_state = XInternAtom(c.display, "WM_CHANGE_STATE", False);
  for (const char* state : {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}) {
    c.states.emplace(XInternAtom(c.display, state, False), state);
  }
  // A window manager hears of these requests through the root window's substructure.
  XSelectInput(c.display, DefaultRootWindow(c.display), SubstructureNotifyMask);
  XSync(c.display, False);
}

WindowManagerRequests::~WindowManagerRequests() {
  if (connection_->display != nullptr) XCloseDisplay(connection_->display);
}

bool WindowManagerRequests::listening() const { return connection_->display != nullptr; }

const std::vector<WindowManagerRequest>& WindowManagerRequests::received() {
  Display* display = connection_->display;
  if (display == nullptr) return received_;
  // XPending does not block; only client messages are kept, and the other substructure events are
  // dropped.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != ClientMessage) continue;
    received_.push_back({event.xclient.window, connection_->words_of(event.xclient)});
  }
  return received_;
}

std::vector<std::string> WindowManagerRequests::for_window(const std::string& window) {
  // The id is read as a decimal number, the form xdotool prints; text that is not a number makes
  // stoull throw.
  const std::uint64_t id = std::stoull(window);
  std::vector<std::string> words;
  for (const WindowManagerRequest& request : received()) {
    if (request.window == id) words.push_back(request.words);
  }
  return words;
}

}  // namespace tavio::testing
