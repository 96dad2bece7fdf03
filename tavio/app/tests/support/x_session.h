#pragma once
// Driving the real program's windows on a private X server: finding windows by name, typing
// chords into them with xdotool, and waiting for what follows.

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/program_run.h"

namespace tavio::testing {

// The X windows whose name matches the pattern (an extended regular expression, in any case, as
// xdotool's search takes it), as xdotool prints their ids. The names are read by xwininfo in a
// UTF-8 locale: xdotool cannot read a name stored as UTF-8, as the program's titles are.
inline std::vector<std::string> windows_named(const std::string& pattern) {
  const std::regex wanted(pattern, std::regex::extended | std::regex::icase);
  std::istringstream lines(run_command({"env", "LC_ALL=C.UTF-8", "xwininfo", "-root", "-tree"}).second);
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

// Gives the window the keyboard focus and types the chord into it.
inline void type_into(const std::string& window, const std::string& chord) {
  run_command({"xdotool", "windowfocus", "--sync", window});
  run_command({"xdotool", "key", "--clearmodifiers", chord});
}

inline bool viewable(const std::string& window) {
  return run_command({"xwininfo", "-id", window}).second.find("IsViewable") != std::string::npos;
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
