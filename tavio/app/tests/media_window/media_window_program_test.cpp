// The real program on a private X server with a copy of the sample race: Edit ▸ Media… opens
// the media window, and unticking File Time in the table's column chooser is saved in
// "state.json".

#include <gtest/gtest.h>

#include <filesystem>

#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/x_session.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class MediaWindowProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-media-window-program-" + std::to_string(::getpid()));
    testing::prepare_sample_copy(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

void click(const std::string& window, int x, int y, int button = 1) {
  testing::run_command({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)});
  testing::run_command({"xdotool", "click", std::to_string(button)});
}

TEST_F(MediaWindowProgramTest, EditMediaOpensTheWindowAndTheColumnChoiceIsSaved) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  const testing::StartedProgram program = testing::start_tavio(
      {"--secs", "120", (dir_ / "race.tvd3").string()}, dir_ / "run",
      {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "ORVAN_TAVIO_USAGE=off"});
  std::vector<std::string> windows;
  ASSERT_TRUE(testing::wait_until([&] { return !(windows = testing::windows_named("race")).empty(); }, 60s))
      << testing::read_text_file(program.err_file);
  const std::string document = windows.front();
  testing::run_command({"xdotool", "windowmove", "--sync", document, "0", "0"});

  // Edit ▸ Media…: the bar's second title, then the menu's last item.
  std::vector<std::string> media;
  ASSERT_TRUE(testing::wait_until(
      [&] {
        click(document, 58, 10);
        std::this_thread::sleep_for(300ms);
        click(document, 70, 93);
        std::this_thread::sleep_for(500ms);
        return !(media = testing::windows_named("^Media$")).empty();
      },
      40s))
      << testing::read_text_file(program.err_file);
  testing::run_command({"xdotool", "windowmove", "--sync", media.front(), "0", "0"});

  // Right-click the File Time header: the column chooser opens at the pointer; untick File
  // Time, its fourth item.
  const fs::path state = dir_ / "run" / "state" / "state.json";
  click(media.front(), 600, 67, 3);
  std::this_thread::sleep_for(500ms);
  click(media.front(), 660, 172);
  EXPECT_TRUE(testing::wait_until(
      [&] { return testing::read_text_file(state).find("\"file_time\": false") != std::string::npos; }, 20s))
      << testing::read_text_file(state);

  testing::type_into(document, "ctrl+q");
  const testing::ProgramRun run = testing::finish_tavio(program);
  EXPECT_EQ(run.code, 0) << run.err;
}

}  // namespace
}  // namespace tavio
