#pragma once
// What the real program's control report (the file ORVAN_TAVIO_CONTROL_REPORT names) says of
// its windows, and inputs given again until their effect shows: on a loaded machine a click can
// land before the program drew what it aims at, so no single click is trusted to land.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tavio/app/tests/support/sample_program.h"

namespace tavio::testing {

struct ReportedWindow {
  std::string id;    // the X id
  std::string kind;  // "document", "media" or "settings"
  std::map<std::string, ScreenPoint> controls;  // their centres
  std::set<std::string> active;                 // held or edited (a field with the keyboard)
  std::set<std::string> selected;               // shown as chosen (a selected row, a ticked box)
  std::vector<std::string> popups;
  std::vector<std::string> tooltips;

  std::optional<ScreenPoint> at(const std::string& name) const {
    const auto found = controls.find(name);
    return found == controls.end() ? std::nullopt : std::optional<ScreenPoint>(found->second);
  }
  bool drawn(const std::string& name) const { return controls.contains(name); }
  bool is_active(const std::string& name) const { return active.contains(name); }
  bool is_selected(const std::string& name) const { return selected.contains(name); }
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
      if (w > 0 && h > 0) window.controls[name] = {static_cast<int>(x + w / 2), static_cast<int>(y + h / 2)};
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

// Gives the input, then again each time `shows` has not held for `each`, until it holds; false
// when it never did within `limit`.
template <class Input, class Shows>
bool repeat_until(Input input, Shows shows, std::chrono::seconds each = std::chrono::seconds(3),
                  std::chrono::seconds limit = std::chrono::seconds(40)) {
  return wait_until(
      [&] {
        input();
        return wait_until(shows, each);
      },
      limit);
}

// Clicks the button at a point of the window, without waiting for what follows.
inline void press_at(const std::string& window, ScreenPoint at, int button = 1) {
  run_command({"xdotool", "mousemove", "--window", window, std::to_string(at.x), std::to_string(at.y)});
  run_command({"xdotool", "click", std::to_string(button)});
}

// Clicks the control named `name` where the report last placed it in `window` (nothing while it
// is not drawn), again until `shows` holds.
template <class Shows>
bool click_control_until(const std::filesystem::path& report, const std::string& window, const std::string& name,
                         Shows shows, int button = 1, std::chrono::seconds limit = std::chrono::seconds(40)) {
  return repeat_until(
      [&] {
        if (const auto at = reported_window(report, window).at(name)) press_at(window, *at, button);
      },
      shows, std::chrono::seconds(3), limit);
}

// Gives the input again until a Ctrl+S save of the program's copy shows its effect in the
// "--dump" report that `shows` reads; for inputs whose effect is the same however often it is
// given. The last report read.
template <class Input, class Shows>
std::string change_until_saved(SampleProgram& program, const std::string& window, Input input, Shows shows,
                               std::chrono::seconds limit = std::chrono::seconds(120)) {
  std::string report;
  wait_until(
      [&] {
        input();
        report = program.save_until(window, shows, std::chrono::seconds(10));
        return shows(report);
      },
      limit);
  return report;
}

}  // namespace tavio::testing
