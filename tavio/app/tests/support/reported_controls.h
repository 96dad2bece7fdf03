#pragma once
// What the real program's control report (the file ORVAN_TAVIO_CONTROL_REPORT names) says of
// its windows, and inputs aimed at the controls it names, given again until their effect shows:
// on a loaded machine a click can land before the program drew what it aims at, so no single
// click is trusted to land, and no place is fixed in a test.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tavio/app/tests/support/x_session.h"

namespace tavio::testing {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// A control's rectangle in its window.
struct ScreenBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  ScreenPoint centre() const { return {x + width / 2, y + height / 2}; }
};

struct ReportedWindow {
  std::string id;    // the X id
  std::string kind;  // "document", "media" or "settings"
  std::map<std::string, ScreenBox> controls;
  std::set<std::string> active;    // held or edited (a field with the keyboard)
  std::set<std::string> selected;  // shown as chosen (a selected row, a ticked box)
  std::vector<std::string> popups;
  std::vector<std::string> tooltips;

  // The control's centre, where a click on it goes. Here and in `box` and `drawn`, a name ending
  // in '*' stands for the first drawn control whose name starts with the rest ("menu-item:Undo*"
  // for whatever the last edit named the item).
  std::optional<ScreenPoint> at(const std::string& name) const {
    const auto found = named(name);
    return found == controls.end() ? std::nullopt : std::optional<ScreenPoint>(found->second.centre());
  }
  std::optional<ScreenBox> box(const std::string& name) const {
    const auto found = named(name);
    return found == controls.end() ? std::nullopt : std::optional<ScreenBox>(found->second);
  }
  bool drawn(const std::string& name) const { return named(name) != controls.end(); }
  bool is_active(const std::string& name) const { return active.contains(name); }
  bool is_selected(const std::string& name) const { return selected.contains(name); }
  std::map<std::string, ScreenBox>::const_iterator named(const std::string& name) const {
    if (!name.ends_with('*')) return controls.find(name);
    const std::string prefix = name.substr(0, name.size() - 1);
    const auto first = controls.lower_bound(prefix);
    return first != controls.end() && first->first.starts_with(prefix) ? first : controls.end();
  }
  // The drawn controls whose names start with `prefix`.
  std::vector<std::string> drawn_starting(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& [name, place] : controls) {
      if (name.starts_with(prefix)) names.push_back(name);
    }
    return names;
  }
};

// The program's latest report, its windows in order.
inline std::vector<ReportedWindow> read_control_report(const std::filesystem::path& path) {
  std::vector<ReportedWindow> windows;
  std::istringstream lines(read_text_file(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "window") {
      windows.emplace_back();
      words >> windows.back().id >> windows.back().kind;
      continue;
    }
    if (windows.empty()) continue;
    ReportedWindow& window = windows.back();
    if (word == "control") {
      float x = 0, y = 0, w = 0, h = 0;
      words >> x >> y >> w >> h;
      std::string name;
      std::getline(words >> std::ws, name);
      if (w > 0 && h > 0) {
        window.controls[name] = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
      }
      continue;
    }
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (word == "active") window.active.insert(rest);
    if (word == "selected") window.selected.insert(rest);
    if (word == "popup") window.popups.push_back(rest);
    if (word == "tooltip") window.tooltips.push_back(rest);
  }
  return windows;
}

// What the latest report says of the window with the X id `window` (nothing drawn when it is
// not in the report).
inline ReportedWindow reported_window(const std::filesystem::path& report, const std::string& window) {
  for (ReportedWindow& reported : read_control_report(report)) {
    if (reported.id == window) return std::move(reported);
  }
  return ReportedWindow{window, {}, {}, {}, {}, {}, {}};
}

// Which writing of the report is on disk: the program writes it after every pass that drew,
// each time as a new file put in the old one's place.
inline std::string report_stamp(const std::filesystem::path& report) {
  struct stat info {};
  if (::stat(report.c_str(), &info) != 0) return {};
  return std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

// Waits until the program drew `passes` more passes (a pass under way when an input came may
// not have taken it: the one after has); false when it did not within `limit`.
inline bool passes_drawn(const std::filesystem::path& report, int passes = 2,
                         std::chrono::seconds limit = std::chrono::seconds(5)) {
  std::string seen = report_stamp(report);
  for (int pass = 0; pass < passes; ++pass) {
    if (!wait_until([&] { return report_stamp(report) != seen; }, limit, std::chrono::milliseconds(5))) return false;
    seen = report_stamp(report);
  }
  return true;
}

// Moves the pointer to a point of the window.
inline void move_pointer(const std::string& window, ScreenPoint to) {
  run_command({"xdotool", "mousemove", "--window", window, std::to_string(to.x), std::to_string(to.y)});
}

// Clicks the button at a point of the window, without waiting for what follows.
inline void press_at(const std::string& window, ScreenPoint at, int button = 1) {
  move_pointer(window, at);
  run_command({"xdotool", "click", std::to_string(button)});
}

// Clicks the control named `name` where the report last placed it in `window` (nothing while it
// is not drawn), again until `shows` holds. `each` is how long one click's effect is waited for
// before the next: long for a click whose second landing would undo the first.
template <class Shows>
bool click_control_until(const std::filesystem::path& report, const std::string& window, const std::string& name,
                         Shows shows, int button = 1, std::chrono::seconds limit = std::chrono::seconds(40),
                         std::chrono::seconds each = std::chrono::seconds(3)) {
  return repeat_until(
      [&] {
        if (const auto at = reported_window(report, window).at(name)) press_at(window, *at, button);
      },
      shows, each, limit);
}

// Clicks the controls of `path` in turn, each again until the next one is drawn (a menu's title
// until its item shows, say), then the last once (when drawn). False when the last was not
// clicked.
inline bool click_path(const std::filesystem::path& report, const std::string& window,
                       const std::vector<std::string>& path) {
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const std::string& next = path[i + 1];
    if (!click_control_until(
            report, window, path[i], [&] { return reported_window(report, window).drawn(next); }, 1,
            std::chrono::seconds(15))) {
      return false;
    }
  }
  const auto at = reported_window(report, window).at(path.back());
  if (at) press_at(window, *at);
  return at.has_value();
}

// The path clicked again from where it stands until `shows` holds; false when it never did
// within `limit`.
template <class Shows>
bool click_path_until(const std::filesystem::path& report, const std::string& window,
                      const std::vector<std::string>& path, Shows shows,
                      std::chrono::seconds limit = std::chrono::seconds(60),
                      std::chrono::seconds each = std::chrono::seconds(5)) {
  return repeat_until([&] { click_path(report, window, path); }, shows, each, limit);
}

// Drags across the control from `dx` / 2 before its centre to `dx` / 2 past it (and so for `dy`)
// in steps of at most 100 points, a step at a time once the program drew the one before: a
// press, moves and a release that a slow program takes in one pass move nothing. True when the
// program held the control through the drag (the control's report tells).
inline bool drag_across(const std::filesystem::path& report, const std::string& window, const std::string& name,
                        int dx, int dy) {
  const std::optional<ScreenPoint> centre = reported_window(report, window).at(name);
  if (!centre) return false;
  const ScreenPoint from{centre->x - dx / 2, centre->y - dy / 2};
  move_pointer(window, from);
  run_command({"xdotool", "mousedown", "1"});
  const bool held =
      wait_until([&] { return reported_window(report, window).is_active(name); }, std::chrono::seconds(10));
  const int steps = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + 99) / 100);
  for (int step = 1; held && step <= steps; ++step) {
    move_pointer(window, {from.x + dx * step / steps, from.y + dy * step / steps});
    passes_drawn(report);
  }
  const bool held_to_the_end = held && reported_window(report, window).is_active(name);
  run_command({"xdotool", "mouseup", "1"});
  wait_until([&] { return !reported_window(report, window).is_active(name); }, std::chrono::seconds(10));
  return held_to_the_end;
}

}  // namespace tavio::testing
