#pragma once
// The real program on a scratch copy of the sample race, driven on an X server with xdotool as
// a user would: clicks at points of a window moved to the screen's corner, keys, Ctrl+S saves
// that are waited for, and the saved copy read back with "--dump".

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/x_session.h"

namespace tavio::testing {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Clicks the button at a point of the window and gives the program a moment to draw what follows.
inline void click_at(const std::string& window, ScreenPoint at, int button = 1) {
  run_command({"xdotool", "mousemove", "--window", window, std::to_string(at.x), std::to_string(at.y)});
  run_command({"xdotool", "click", std::to_string(button)});
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// Moves the pointer to a point of the window (away from a control, say) and lets the program draw.
inline void move_pointer(const std::string& window, ScreenPoint to) {
  run_command({"xdotool", "mousemove", "--window", window, std::to_string(to.x), std::to_string(to.y)});
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

// Types the text into the window with the keyboard focus, a key at a time.
inline void type_text(const std::string& window, const std::string& text) {
  run_command({"xdotool", "windowfocus", "--sync", window});
  run_command({"xdotool", "type", "--delay", "50", text});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The part of a "--dump" report that lists one media group: from its "[name]" line up to the
// next group's line or the end of the groups.
inline std::string dumped_group(const std::string& dump, const std::string& name) {
  const std::size_t from = dump.find("  [" + name + "] ");
  if (from == std::string::npos) return {};
  std::size_t to = from + 1;
  while ((to = dump.find('\n', to)) != std::string::npos && dump.compare(to + 1, 5, "     ") == 0) ++to;
  return dump.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
}

class SampleProgram {
 public:
  // A fresh scratch folder named after the test, with the sample and its media.
  explicit SampleProgram(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    prepare_sample_copy(dir_);
  }
  ~SampleProgram() {
    if (started_.pid > 0 && !finished_) {
      ::kill(started_.pid, SIGKILL);
      finish_tavio(started_);
    }
    std::filesystem::remove_all(dir_);
  }
  SampleProgram(const SampleProgram&) = delete;
  SampleProgram& operator=(const SampleProgram&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path document() const { return dir_ / "race.tvd3"; }
  std::filesystem::path state_file() const { return dir_ / "run" / "state" / "state.json"; }
  std::string errors() const { return read_text_file(started_.err_file); }
  const std::string& document_window() const { return document_window_; }

  // True once the started program has ended (or is ended and not yet waited for).
  bool ended() const {
    if (started_.pid <= 0 || finished_) return true;
    std::ifstream stat("/proc/" + std::to_string(started_.pid) + "/stat");
    std::string pid, name, state;
    if (!(stat >> pid >> name >> state)) return true;
    return state == "Z" || state == "X";
  }

  // Starts the program on `document` (the copy unless given) on the display with the extra
  // environment (and the `options` before the document); true once its document window is up,
  // moved to the screen's corner. The program ends itself after `seconds` whatever happens to
  // the test.
  bool start(const std::string& display, std::vector<std::string> env = {}, int seconds = 120,
             const std::filesystem::path& document = {}, const std::vector<std::string>& options = {}) {
    finished_ = false;
    env.insert(env.end(), {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "ORVAN_TAVIO_USAGE=off"});
    std::vector<std::string> arguments{"--secs", std::to_string(seconds)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back((document.empty() ? this->document() : document).string());
    started_ = start_tavio(arguments, dir_ / "run", std::move(env));
    std::vector<std::string> windows;
    if (!wait_until([&] { return !(windows = windows_named("race")).empty(); }, std::chrono::seconds(60))) return false;
    document_window_ = windows.front();
    run_command({"xdotool", "windowmove", "--sync", document_window_, "0", "0"});
    return true;
  }

  // Edit ▸ Media… (the bar's second title, then the menu's last item); the media window moved
  // to the screen's corner, or empty when it did not open.
  std::string open_media_window() {
    std::vector<std::string> media;
    wait_until(
        [&] {
          click_at(document_window_, {58, 10});
          click_at(document_window_, {70, 93});
          return !(media = windows_named("^Media$")).empty();
        },
        std::chrono::seconds(40));
    if (media.empty()) return {};
    run_command({"xdotool", "windowmove", "--sync", media.front(), "0", "0"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return media.front();
  }

  // Ctrl+S typed into the window; true once the copy on disk was written again.
  bool save(const std::string& window, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto before = std::filesystem::last_write_time(document());
    type_into(window, "ctrl+s");
    return wait_until([&] { return std::filesystem::last_write_time(document()) != before; }, limit);
  }

  // Ctrl+S typed into the window, again until the saved copy's "--dump" report passes `shows`:
  // an edit that the program has not applied when a save is taken lands in a later one. The
  // last report read, for the test's own checks.
  template <class Shows>
  std::string save_until(const std::string& window, Shows shows, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::string report;
    wait_until(
        [&] {
          // A save of an unchanged document may write nothing: the report is read either way.
          save(window, std::chrono::seconds(3));
          report = dump();
          return shows(report);
        },
        limit);
    return report;
  }

  // What "tavio --dump" reports of the saved copy.
  std::string dump() const {
    std::filesystem::create_directories(dir_ / "dump");
    return run_tavio({"--dump", document().string()}, dir_ / "dump").out;
  }

  // Sends the signal to the program and waits for it to end.
  ProgramRun end_with_signal(int signal) {
    ::kill(started_.pid, signal);
    finished_ = true;
    return finish_tavio(started_);
  }

  // Ctrl+Q in the document window; the run's exit code.
  ProgramRun quit() {
    type_into(document_window_, "ctrl+q");
    finished_ = true;
    return finish_tavio(started_);
  }

 private:
  std::filesystem::path dir_;
  StartedProgram started_;
  bool finished_ = false;
  std::string document_window_;
};

}  // namespace tavio::testing
