#pragma once
// Driving the real program's windows on a private X server: finding windows by name, typing
// chords into them with xdotool, and waiting for what follows.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/platform/tests/support/x_windows.h"

namespace tavio::testing {

// The X windows whose name matches the pattern (an extended regular expression, in any case, as
// xdotool's search takes it), as xdotool prints their ids. The names are read by xwininfo in a
// UTF-8 locale: xdotool cannot read a name stored as UTF-8, as the program's titles are.
inline std::vector<std::string> windows_named(const std::string& pattern) {
  const std::regex wanted(pattern, std::regex::extended | std::regex::icase);
  std::istringstream lines(platform::testing::listed_windows("-tree"));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);) {
    // "     0x200006 "race.tvd3 — Orvan Tavio": ("tavio" "tavio")  1280x760+160+120  +160+120"
    const std::size_t id = line.find("0x");
    const std::size_t name = line.find(" \"", id);
    const std::size_t end = line.find("\": (", name);
    if (id == std::string::npos || name == std::string::npos || end == std::string::npos) continue;
    if (!std::regex_search(line.substr(name + 2, end - name - 2), wanted)) continue;
    ids.push_back(std::to_string(std::stoul(line.substr(id, name - id), nullptr, 16)));
  }
  return ids;
}

template <class Condition>
bool wait_until(Condition condition, std::chrono::seconds limit,
                std::chrono::milliseconds poll = std::chrono::milliseconds(100)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(poll);
  }
  return condition();
}

// Gives the input, then again each time `shows` has not held for `each`, until it holds; false
// when it never did within `limit`. Nothing is given while it already holds: an input given
// again once its effect shows could undo it (a menu's title closes the menu it opened).
template <class Input, class Shows>
bool repeat_until(Input input, Shows shows, std::chrono::seconds each = std::chrono::seconds(3),
                  std::chrono::seconds limit = std::chrono::seconds(40)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!shows()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    input();
    if (wait_until(shows, std::min(each, limit))) return true;
  }
  return true;
}

// Gives the window the keyboard focus and types the chord into it.
inline void type_into(const std::string& window, const std::string& chord) {
  run_command({"xdotool", "windowfocus", "--sync", window});
  run_command({"xdotool", "key", "--clearmodifiers", chord});
}

// Types the text into the window, a key at a time.
inline void type_text(const std::string& window, const std::string& text) {
  run_command({"xdotool", "windowfocus", "--sync", window});
  run_command({"xdotool", "type", "--delay", "50", text});
}

// Types the chord into the window, again each time `shows` has not held for `each`, until it
// holds; false when it never did within `limit`. For chords whose effect is the same however
// often they arrive (a save, a window brought up): a key typed into a window that has not
// taken it yet is otherwise lost without a trace.
template <class Shows>
bool type_until(const std::string& window, const std::string& chord, Shows shows,
                std::chrono::seconds each = std::chrono::seconds(5), std::chrono::seconds limit = std::chrono::seconds(60)) {
  return repeat_until([&] { type_into(window, chord); }, shows, each, limit);
}

// Whether the window is mapped and shown; false for a window that is gone (its X error is
// the answer, not a failure).
inline bool viewable(const std::string& window) {
  const auto info = platform::run_process({"xwininfo", "-id", window});
  return info && info->out.find("IsViewable") != std::string::npos;
}

// True once the started program has ended (it may not have been waited for yet).
inline bool has_ended(const StartedProgram& started) {
  std::ifstream stat("/proc/" + std::to_string(started.pid) + "/stat");
  std::string pid, name, state;
  if (!(stat >> pid >> name >> state)) return true;
  return state == "Z" || state == "X";
}

// Ctrl+Q typed into the window until the program has ended, then its run. Quitting twice is
// quitting, so the chord is typed again whenever the program is still running after a while;
// one that never ends (a hang) is killed after `limit`, its run then marked by the signal.
inline ProgramRun quit_with_keys(const std::string& window, const StartedProgram& started,
                                 std::chrono::seconds limit = std::chrono::seconds(60)) {
  if (!type_until(window, "ctrl+q", [&] { return has_ended(started); }, std::chrono::seconds(10), limit)) {
    ::kill(started.pid, SIGKILL);
  }
  return finish_tavio(started);
}

// A fresh scratch folder `dir` with a copy of the sample race and its media, and the program's
// "run" folder inside it, the user's own: the single-instance claim lives there, apart from the
// instances other runs on this machine hold.
inline void prepare_sample_copy(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  fs::remove_all(dir);
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  fs::copy_file(sample_document(), dir / "race.tvd3");
  fs::copy(sample_document().parent_path() / "media", dir / "media", fs::copy_options::recursive);
}

}  // namespace tavio::testing
