#pragma once
// What programs on an X server without a window manager ask the window manager to do: the
// requests a client sends to the root window (full screen, maximise, minimise), recorded from
// the moment the object is made, each with the window it names and its words ("_NET_WM_STATE
// add _NET_WM_STATE_FULLSCREEN", "WM_CHANGE_STATE iconic").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavio::testing {

struct WindowManagerRequest {
  std::uint64_t window = 0;
  std::string words;
};

class WindowManagerRequests {
 public:
  // Listens on the display; nothing is recorded when it cannot be opened (`listening` says so).
  explicit WindowManagerRequests(const std::string& display);
  ~WindowManagerRequests();
  WindowManagerRequests(const WindowManagerRequests&) = delete;
  WindowManagerRequests& operator=(const WindowManagerRequests&) = delete;

  bool listening() const;
  // Every request received so far, oldest first.
  const std::vector<WindowManagerRequest>& received();
  // The words of the requests naming the window (an id as xdotool prints it).
  std::vector<std::string> for_window(const std::string& window);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
  std::vector<WindowManagerRequest> received_;
};

}  // namespace tavio::testing
