// The real program on a private X server with a copy of the sample race: Ctrl+Shift+N typed
// into the window opens a second document window, both windows show the menu bar along their
// top, and Ctrl+Q ends the run with both windows counted.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/menu_bar_pixels.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/x_session.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class MenuProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-menu-program-" + std::to_string(::getpid()));
    testing::prepare_sample_copy(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(MenuProgramTest, NewWindowFromItsShortcutCarriesTheBarAndQuitCountsBothWindows) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  const testing::StartedProgram program = testing::start_tavio(
      {"--secs", "90", (dir_ / "race.tvd3").string()}, dir_ / "run",
      {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "ORVAN_TAVIO_USAGE=off"});
  std::vector<std::string> windows;
  ASSERT_TRUE(testing::wait_until([&] { return !(windows = testing::windows_named("race")).empty(); }, 60s))
      << testing::read_text_file(program.err_file);
  const std::string first = windows.front();

  // The window carries the document's name once the document is installed.
  testing::type_into(first, "ctrl+shift+n");
  ASSERT_TRUE(testing::wait_until([&] { return testing::windows_named("race").size() == 2; }, 30s))
      << testing::read_text_file(program.err_file);
  windows = testing::windows_named("race");
  // The X server's screen is narrower than a window: a screenshot holds only the part on the
  // screen, which may have lost the first titles on the left.
  for (const std::string& window : windows) {
    const fs::path shot = dir_ / ("window-" + window + ".ppm");
    // The window may still be drawing its first frames.
    EXPECT_TRUE(testing::wait_until(
        [&] {
          testing::run_command({"import", "-depth", "8", "-window", window, shot.string()});
          const testing::PpmImage image = testing::read_ppm(shot);
          return testing::menu_bar_fills_top_rows(image, 20) && testing::lit_words_in_top_rows(image, 20) >= 4;
        },
        20s))
        << window;
  }

  testing::type_into(first, "ctrl+q");
  const testing::ProgramRun run = testing::finish_tavio(program);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find(" windows=2\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tavio
