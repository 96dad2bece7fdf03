// The real program on a private X server, driven by typed shortcuts: its window's title bar
// names the document before the program; Ctrl+, opens one window
// "Settings", which a second Ctrl+, brings back from the minimised state instead of opening
// another; Ctrl+S on an unedited copy of the sample rewrites the file without asking to
// reload it; Ctrl+Q ends the run.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/x_session.h"
#include "tavio/app/core/window_placement.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::run_command;
using testing::viewable;
using testing::wait_until;
using testing::windows_named;

class ActionsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-actions-program-" + std::to_string(::getpid()));
    testing::prepare_sample_copy(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(ActionsProgramTest, SettingsWindowAndSaveFromTypedShortcuts) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  const fs::path document = dir_ / "race.tvd3";
  const testing::ProgramRun dump_before = testing::run_tavio({"--dump", document.string()}, dir_ / "run");
  ASSERT_EQ(dump_before.code, 0) << dump_before.err;
  const fs::file_time_type written_before = fs::last_write_time(document);

  const testing::StartedProgram program = testing::start_tavio(
      {"--secs", "90", document.string()}, dir_ / "run",
      {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "ORVAN_TAVIO_USAGE=off"});
  std::vector<std::string> main;
  ASSERT_TRUE(wait_until([&] { return !(main = windows_named("race")).empty(); }, 60s))
      << testing::read_text_file(program.err_file);
  // As a window manager reads it: the UTF-8 title, printed by xprop as UTF-8.
  const auto title = [&] {
    return run_command({"env", "LC_ALL=C.UTF-8", "xprop", "-id", main.front(), "_NET_WM_NAME"}).second;
  };
  EXPECT_TRUE(wait_until(
      [&] { return title() == "_NET_WM_NAME(UTF8_STRING) = \"" + window_title("race.tvd3", false) + "\"\n"; }, 20s))
      << title();

  // Typed again until the window is up: the program may not take keys yet. A late first chord
  // brings the same window back, never a second one.
  std::vector<std::string> settings;
  ASSERT_TRUE(testing::type_until(main.front(), "ctrl+comma",
                                  [&] { return !(settings = windows_named("^Settings$")).empty(); }));
  EXPECT_EQ(windows_named("^Settings$").size(), 1u);
  EXPECT_TRUE(wait_until([&] { return viewable(settings.front()); }, 10s));

  // Minimised (there is no window manager here: the window is taken off the screen and marked
  // hidden as one would), then asked for again: the same window comes back.
  run_command({"xdotool", "windowunmap", "--sync", settings.front()});
  run_command({"xprop", "-id", settings.front(), "-f", "_NET_WM_STATE", "32a", "-set", "_NET_WM_STATE",
               "_NET_WM_STATE_HIDDEN"});
  EXPECT_FALSE(viewable(settings.front()));
  EXPECT_TRUE(testing::type_until(main.front(), "ctrl+comma", [&] { return viewable(settings.front()); }));
  EXPECT_EQ(windows_named("^Settings$"), settings);

  // Save: the document may still be loading at first, when Ctrl+S has nothing to save.
  EXPECT_TRUE(testing::type_until(main.front(), "ctrl+s",
                                  [&] { return fs::last_write_time(document) != written_before; }, 2s))
      << testing::read_text_file(program.err_file);
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(testing::read_text_file(program.err_file).find("changed on disk"), std::string::npos)
      << testing::read_text_file(program.err_file);

  const testing::ProgramRun run = testing::quit_with_keys(main.front(), program);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.find("changed on disk"), std::string::npos) << run.err;

  EXPECT_EQ(run_command({"unzip", "-t", document.string()}).first, 0);
  const testing::ProgramRun dump_after = testing::run_tavio({"--dump", document.string()}, dir_ / "run");
  EXPECT_EQ(dump_after.code, 0) << dump_after.err;
  EXPECT_EQ(dump_after.out, dump_before.out);
}

}  // namespace
}  // namespace tavio
