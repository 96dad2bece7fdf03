#pragma once
// The top-level windows of a test's X server as the X tools see them: found by title, asked
// which program made them, given keys as a user types them, and destroyed.

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tavio/platform/process.h"

namespace tavio::platform::testing {

inline std::string tool_output(const std::vector<std::string>& argv) {
  const auto result = run_process(argv);
  return result ? result->out : std::string();
}

// What xwininfo lists of the windows on DISPLAY (`how`: "-children" or "-tree"), their names
// read in a UTF-8 locale. A window that goes away while xwininfo asks about it (a message box
// closing, a program's short-lived window) makes it stop with an X error ("Can't query window
// tree", "BadWindow") with the list cut short: it is asked again until it answers whole (for
// up to five seconds; nothing listed when it never does).
inline std::string listed_windows(const std::string& how) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const auto listed = run_process({"env", "LC_ALL=C.UTF-8", "xwininfo", "-root", how});
    if (listed && listed->exit_code == 0) return listed->out;
    if (std::chrono::steady_clock::now() > end) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The id of a top-level window titled exactly `title` on DISPLAY, as xwininfo lists it
// (xdotool's search does not find SDL's message boxes, whose names it cannot read).
inline std::optional<std::string> top_level_window_titled(const std::string& title) {
  std::istringstream lines(listed_windows("-children"));
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" \"" + title + "\"") == std::string::npos) continue;
    std::istringstream words(line);
    std::string id;
    words >> id;
    return id;
  }
  return std::nullopt;
}

// Waits up to `limit` for that window.
inline std::optional<std::string> wait_for_window_titled(const std::string& title, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (auto id = top_level_window_titled(title)) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

// Waits up to `limit` until no top-level window has that title.
inline bool wait_until_gone(const std::string& title, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (!top_level_window_titled(title)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return !top_level_window_titled(title);
}

// Where a window lies across the screen, in pixels, as xwininfo tells (`id`, or "-root" for
// the screen itself); a width of 0 when it cannot tell.
struct HorizontalSpan {
  int left = 0;
  int width = 0;
};
inline HorizontalSpan horizontal_span(const std::string& id) {
  const std::vector<std::string> asked =
      id == "-root" ? std::vector<std::string>{"xwininfo", "-root"} : std::vector<std::string>{"xwininfo", "-id", id};
  const std::string info = tool_output(asked);
  const auto field = [&](const std::string& name) {
    const std::size_t at = info.find(name);
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + name.size());
  };
  return {field("Absolute upper-left X:"), field("Width:")};
}

// The visible windows of a program's window class ("zenity"), as xdotool lists them.
inline std::vector<std::string> windows_of_class(const std::string& name) {
  std::istringstream lines(tool_output({"xdotool", "search", "--onlyvisible", "--class", name}));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

// The window's class as xprop prints it ("WM_CLASS(STRING) = \"zenity\", \"Zenity\"").
inline std::string window_class(const std::string& id) { return tool_output({"xprop", "-id", id, "WM_CLASS"}); }

// The command line of the process that made the window, arguments in order (without the
// program's name); empty when the window names no process.
inline std::vector<std::string> window_process_arguments(const std::string& id) {
  const std::string pid = tool_output({"xdotool", "getwindowpid", id});
  if (pid.empty()) return {};
  std::ifstream in("/proc/" + pid.substr(0, pid.find('\n')) + "/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find('\0', start);
    arguments.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

// Gives the window the keyboard focus and presses the keys, one after another.
inline void press_keys(const std::string& id, const std::vector<std::string>& keys) {
  tool_output({"xdotool", "windowfocus", "--sync", id});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const std::string& key : keys) {
    tool_output({"xdotool", "key", "--clearmodifiers", key});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

// Destroys the window from outside, as xdotool's windowclose does: no request to close that its
// program could answer, the window is simply gone.
inline void destroy_window(const std::string& id) { tool_output({"xdotool", "windowclose", id}); }

// Types the text into the window with the keyboard focus.
inline void type_text(const std::string& text) { tool_output({"xdotool", "type", "--delay", "30", text}); }

}  // namespace tavio::platform::testing
