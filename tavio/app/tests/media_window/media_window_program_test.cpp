// The real program on a private X server with a copy of the sample race: Edit ▸ Media… opens
// the media window; unticking File Time in the table's column chooser is saved in
// "state.json"; a file removed with Delete after the "Remove Media" question is gone from the
// saved document, and Ctrl+Z brings it back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/x_session.h"
#include "tavio/platform/tests/support/x_windows.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void click(const std::string& window, int x, int y, int button = 1) {
  testing::run_command({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)});
  testing::run_command({"xdotool", "click", std::to_string(button)});
}

// A bitmap font of the medium, upright, normal-width, 12-point kind SDL's message boxes ask the
// X server for (each printable ASCII character drawn as a box), in Latin-1 and Unicode, with
// the folder's index. The shared test server has no such font, so there boxes cannot be shown
// and the program answers them as cancelled.
void write_message_box_font(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream index(folder / "fonts.dir");
  index << "2\n";
  for (const char* encoding : {"iso8859-1", "iso10646-1"}) {
    const std::string name = std::string("-misc-boxes-medium-r-normal--13-120-75-75-c-80-") + encoding;
    const std::string file = std::string("boxes-") + encoding + ".bdf";
    index << file << " " << name << "\n";
    std::ofstream bdf(folder / file);
    bdf << "STARTFONT 2.1\nFONT " << name << "\nSIZE 12 75 75\nFONTBOUNDINGBOX 8 13 0 -3\n"
        << "STARTPROPERTIES 2\nFONT_ASCENT 10\nFONT_DESCENT 3\nENDPROPERTIES\nCHARS 95\n";
    for (int c = 32; c < 127; ++c) {
      bdf << "STARTCHAR c" << c << "\nENCODING " << c << "\nSWIDTH 600 0\nDWIDTH 8 0\nBBX 8 13 0 -3\nBITMAP\n";
      for (int row = 0; row < 13; ++row) bdf << (c == ' ' ? "00" : row == 1 || row == 10 ? "7E" : "42") << "\n";
      bdf << "ENDCHAR\n";
    }
    bdf << "ENDFONT\n";
  }
}

class MediaWindowProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-media-window-program-" + std::to_string(::getpid()));
    testing::prepare_sample_copy(dir_);
  }
  void TearDown() override {
    if (own_server_) {
      own_server_.reset();
      if (display_before_) {
        ::setenv("DISPLAY", display_before_->c_str(), 1);
      } else {
        ::unsetenv("DISPLAY");
      }
    }
    fs::remove_all(dir_);
  }

  // The test's own X server, which has a font for message boxes; the tools drive it.
  void use_a_server_that_shows_message_boxes() {
    if (const char* display = std::getenv("DISPLAY")) display_before_ = display;
    write_message_box_font(dir_ / "fonts");
    own_server_ = std::make_unique<platform::testing::PrivateXvfb>(
        std::vector<std::string>{"-fp", (dir_ / "fonts").string() + ",built-ins"});
    ASSERT_FALSE(own_server_->display().empty());
    ::setenv("DISPLAY", own_server_->display().c_str(), 1);
  }

  // Starts the program on the copy and opens Edit ▸ Media…; both windows are moved to the
  // screen's corner.
  void open_media_window() {
    const std::string display = own_server_ ? own_server_->display() : platform::testing::start_xvfb();
    ASSERT_FALSE(display.empty());
    program_ = testing::start_tavio(
        {"--secs", "120", document_path().string()}, dir_ / "run",
        {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "ORVAN_TAVIO_USAGE=off"});
    std::vector<std::string> windows;
    ASSERT_TRUE(testing::wait_until([&] { return !(windows = testing::windows_named("race")).empty(); }, 60s))
        << testing::read_text_file(program_.err_file);
    document_ = windows.front();
    testing::run_command({"xdotool", "windowmove", "--sync", document_, "0", "0"});

    // Edit ▸ Media…: the bar's second title, then the menu's last item.
    std::vector<std::string> media;
    ASSERT_TRUE(testing::wait_until(
        [&] {
          click(document_, 58, 10);
          std::this_thread::sleep_for(300ms);
          click(document_, 70, 93);
          std::this_thread::sleep_for(500ms);
          return !(media = testing::windows_named("^Media$")).empty();
        },
        40s))
        << testing::read_text_file(program_.err_file);
    media_ = media.front();
    testing::run_command({"xdotool", "windowmove", "--sync", media_, "0", "0"});
  }
  void quit() {
    testing::type_into(document_, "ctrl+q");
    const testing::ProgramRun run = testing::finish_tavio(program_);
    EXPECT_EQ(run.code, 0) << run.err;
  }

  fs::path document_path() const { return dir_ / "race.tvd3"; }
  // Ctrl+S in the document window; true once the file on disk was written again.
  bool save() {
    const fs::file_time_type before = fs::last_write_time(document_path());
    testing::type_into(document_, "ctrl+s");
    return testing::wait_until([&] { return fs::last_write_time(document_path()) != before; }, 20s);
  }
  // The "[Onboard camera]" part of what `tavio --dump` reports of the saved copy.
  std::string onboard_files() {
    fs::create_directories(dir_ / "dump");
    const testing::ProgramRun dump = testing::run_tavio({"--dump", document_path().string()}, dir_ / "dump");
    EXPECT_EQ(dump.code, 0) << dump.err;
    const std::size_t from = dump.out.find("[Onboard camera]");
    const std::size_t to = dump.out.find("  [360 camera]", from);
    return from == std::string::npos ? dump.out : dump.out.substr(from, to - from);
  }

  fs::path dir_;
  std::optional<std::string> display_before_;
  std::unique_ptr<platform::testing::PrivateXvfb> own_server_;
  testing::StartedProgram program_;
  std::string document_;
  std::string media_;
};

TEST_F(MediaWindowProgramTest, EditMediaOpensTheWindowAndTheColumnChoiceIsSaved) {
  ASSERT_NO_FATAL_FAILURE(open_media_window());

  // Right-click the File Time header: the column chooser opens at the pointer; untick File
  // Time, its fourth item. On a busy machine the first clicks can come before the table is
  // drawn, so they are given again until the choice is saved (10 s each, 40 s in all).
  const fs::path state = dir_ / "run" / "state" / "state.json";
  const auto unticked = [&] { return testing::read_text_file(state).find("\"file_time\": false") != std::string::npos; };
  for (int attempt = 0; attempt < 4 && !unticked(); ++attempt) {
    click(media_, 600, 67, 3);
    std::this_thread::sleep_for(500ms);
    click(media_, 660, 172);
    testing::wait_until(unticked, 10s);
  }
  EXPECT_TRUE(unticked()) << testing::read_text_file(state);
  quit();
}

TEST_F(MediaWindowProgramTest, ARemovedFileIsGoneFromTheSavedDocumentUntilUndo) {
  const std::string listed = onboard_files();
  ASSERT_NE(listed.find("[Onboard camera] 3 asset(s)"), std::string::npos) << listed;
  ASSERT_NE(listed.find("IMG_0815.JPG kind=Image"), std::string::npos) << listed;
  ASSERT_NO_FATAL_FAILURE(use_a_server_that_shows_message_boxes());
  ASSERT_NO_FATAL_FAILURE(open_media_window());

  // IMG_0815.JPG is the first row by File Time; Delete asks first. On a loaded machine the
  // first click can come before the table has its rows, so the row is clicked again until
  // the question is up (never while it is up: the box could be under the pointer).
  std::optional<std::string> box;
  const auto question_is_up = [&] { return (box = platform::testing::top_level_window_titled("Remove Media")).has_value(); };
  ASSERT_TRUE(testing::wait_until(
      [&] {
        if (question_is_up()) return true;
        click(media_, 60, 94);
        std::this_thread::sleep_for(300ms);
        testing::type_into(media_, "Delete");
        return testing::wait_until(question_is_up, 8s);
      },
      60s))
      << testing::read_text_file(program_.err_file);
  // Return answers with the first button, "Remove".
  testing::type_into(*box, "Return");
  ASSERT_TRUE(testing::wait_until([&] { return !platform::testing::top_level_window_titled("Remove Media"); }, 20s));

  ASSERT_TRUE(save()) << testing::read_text_file(program_.err_file);
  const std::string removed = onboard_files();
  EXPECT_NE(removed.find("[Onboard camera] 2 asset(s)"), std::string::npos) << removed;
  EXPECT_EQ(removed.find("IMG_0815.JPG"), std::string::npos) << removed;

  testing::type_into(document_, "ctrl+z");
  ASSERT_TRUE(save()) << testing::read_text_file(program_.err_file);
  EXPECT_EQ(onboard_files(), listed);
  quit();
}

}  // namespace
}  // namespace tavio
