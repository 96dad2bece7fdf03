#pragma once
// The real program on a scratch copy of the sample race, driven on an X server with xdotool as
// a user would: clicks aimed at the controls its report names, in windows moved to the screen's
// corner, keys, Ctrl+S saves that are waited for, and the saved copy read back with "--dump".

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/x_session.h"

namespace tavio::testing {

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
  pid_t pid() const { return started_.pid; }
  std::filesystem::path document() const { return dir_ / "race.tvd3"; }
  std::filesystem::path state_file() const { return dir_ / "run" / "state" / "state.json"; }
  std::string errors() const { return read_text_file(started_.err_file); }
  const std::string& document_window() const { return document_window_; }

  // True once the started program has ended (or is ended and not yet waited for).
  bool ended() const { return started_.pid <= 0 || finished_ || has_ended(started_); }

  // The program's control report: the file the environment given to `start` names, else one in
  // the scratch folder.
  const std::filesystem::path& controls() const { return controls_; }
  // What the latest report says of the window.
  ReportedWindow shown(const std::string& window) const { return reported_window(controls_, window); }

  // How the program is started: start_tavio's arguments (a test that hands standard output a
  // descriptor of its own, say, passes one).
  using Launch = std::function<StartedProgram(const std::vector<std::string>& args,
                                              const std::filesystem::path& scratch, std::vector<std::string> env)>;

  // Starts the program on `document` (the copy unless given) on the display with the extra
  // environment (and the `options` before the document), by `launch` when given; true once its
  // document window is up, moved to the screen's corner. The program ends itself after
  // `seconds` whatever happens to the test.
  bool start(const std::string& display, std::vector<std::string> env = {}, int seconds = 120,
             const std::filesystem::path& document = {}, const std::vector<std::string>& options = {},
             const Launch& launch = {}) {
    finished_ = false;
    const std::string report_variable = "ORVAN_TAVIO_CONTROL_REPORT=";
    controls_ = dir_ / "controls";
    bool report_named = false;
    for (const std::string& e : env) {
      if (e.rfind(report_variable, 0) != 0) continue;
      controls_ = e.substr(report_variable.size());
      report_named = true;
    }
    if (!report_named) env.push_back(report_variable + controls_.string());
    // A report left by an earlier run names windows that are gone.
    std::filesystem::remove(controls_);
    env.insert(env.end(), {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "ORVAN_TAVIO_USAGE=off"});
    std::vector<std::string> arguments{"--secs", std::to_string(seconds)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back((document.empty() ? this->document() : document).string());
    started_ = launch ? launch(arguments, dir_ / "run", std::move(env))
                      : start_tavio(arguments, dir_ / "run", std::move(env));
    std::vector<std::string> windows;
    if (!wait_until([&] { return !(windows = windows_named("race")).empty(); }, std::chrono::seconds(60))) return false;
    document_window_ = windows.front();
    run_command({"xdotool", "windowmove", "--sync", document_window_, "0", "0"});
    return true;
  }

  // Edit ▸ Media… chosen from the document window's bar; the media window moved to the screen's
  // corner, or empty when it did not open.
  std::string open_media_window() {
    std::vector<std::string> media;
    click_path_until(controls_, document_window_, {"menu:Edit", "menu-item:Media\u2026"},
                     [&] { return !(media = windows_named("^Media$")).empty(); });
    if (media.empty()) return {};
    run_command({"xdotool", "windowmove", "--sync", media.front(), "0", "0"});
    return media.front();
  }

  // Edit ▸ Add Comment… chosen in the document window, `text` typed into the form's field and
  // Ctrl+Return, each again until its effect shows: only an open form is typed into, so the
  // comment is added once (a try again replaces what an earlier try typed, and Ctrl+Return adds
  // the comment and closes the form). False when the form never opened or never closed.
  bool add_comment(const std::string& text) {
    using namespace std::chrono_literals;
    const std::string item = "menu-item:Add Comment\u2026";
    const std::string field = "comment-text";
    const std::string& window = document_window_;
    auto form_open = [&] { return shown(window).drawn(field); };
    auto field_active = [&] { return shown(window).is_active(field); };
    const bool opened = repeat_until(
        [&] {
          if (click_control_until(controls_, window, "menu:Edit", [&] { return shown(window).drawn(item); }, 1, 10s)) {
            click_control_until(controls_, window, item, form_open, 1, 10s);
          }
        },
        form_open, 3s, 90s);
    auto type_comment = [&] {
      if (!form_open()) return;
      if (!field_active() && !click_control_until(controls_, window, field, field_active, 1, 10s)) return;
      type_into(window, "ctrl+a");
      type_text(window, text);
      type_into(window, "ctrl+Return");
    };
    return opened && repeat_until(type_comment, [&] { return !form_open(); }, 5s, 90s);
  }

  // Ctrl+S typed into the window (again every few seconds) until the copy on disk was written
  // again; false when it was not within `limit`.
  bool save(const std::string& window, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto before = std::filesystem::last_write_time(document());
    return type_until(
        window, "ctrl+s", [&] { return std::filesystem::last_write_time(document()) != before; },
        std::chrono::seconds(5), limit);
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

  // Waits for the program to end, however it was told to (a box answered, say), and reads its
  // run; one that has not ended within `limit` is killed.
  ProgramRun wait_for_end(std::chrono::seconds limit = std::chrono::seconds(60)) {
    finished_ = true;
    if (!wait_until([&] { return has_ended(started_); }, limit)) ::kill(started_.pid, SIGKILL);
    return finish_tavio(started_);
  }

  // Ctrl+Q in the document window until the program ends; the run (a program that never ends
  // is killed: its run has no exit code).
  ProgramRun quit() {
    finished_ = true;
    return quit_with_keys(document_window_, started_);
  }

 private:
  std::filesystem::path dir_;
  StartedProgram started_;
  std::filesystem::path controls_;
  bool finished_ = false;
  std::string document_window_;
};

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
