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
#include <string>
#include <vector>

#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/x_windows.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
  void TearDown() override {
    if (own_server_) {
      own_server_.reset();
      if (display_before_) {
        ::setenv("DISPLAY", display_before_->c_str(), 1);
      } else {
        ::unsetenv("DISPLAY");
      }
    }
  }

  // The test's own X server, which has a font for message boxes; the tools drive it.
  void use_a_server_that_shows_message_boxes() {
    if (const char* display = std::getenv("DISPLAY")) display_before_ = display;
    write_message_box_font(program_.dir() / "fonts");
    own_server_ = std::make_unique<platform::testing::PrivateXvfb>(
        std::vector<std::string>{"-fp", (program_.dir() / "fonts").string() + ",built-ins"});
    ASSERT_FALSE(own_server_->display().empty());
    ::setenv("DISPLAY", own_server_->display().c_str(), 1);
  }

  // Starts the program on the copy and opens Edit ▸ Media…; both windows are moved to the
  // screen's corner.
  void open_media_window() {
    const std::string display = own_server_ ? own_server_->display() : platform::testing::start_xvfb();
    ASSERT_FALSE(display.empty());
    ASSERT_TRUE(program_.start(display)) << program_.errors();
    media_ = program_.open_media_window();
    ASSERT_FALSE(media_.empty()) << program_.errors();
  }

  std::optional<std::string> display_before_;
  std::unique_ptr<platform::testing::PrivateXvfb> own_server_;
  testing::SampleProgram program_{"tavio-media-window-program"};
  std::string media_;
};

TEST_F(MediaWindowProgramTest, EditMediaOpensTheWindowAndTheColumnChoiceIsSaved) {
  ASSERT_NO_FATAL_FAILURE(open_media_window());

  // Right-click the File Time header: the column chooser opens at the pointer; untick File
  // Time in it. Given again until the choice is saved.
  const std::string file_time = "media-column-choice:File Time";
  const auto unticked = [&] {
    return testing::read_text_file(program_.state_file()).find("\"file_time\": false") != std::string::npos;
  };
  EXPECT_TRUE(testing::repeat_until(
      [&] {
        testing::click_control_until(program_.controls(), media_, "media-column:File Time",
                                     [&] { return program_.shown(media_).drawn(file_time); }, 3, 15s);
        if (const auto choice = program_.shown(media_).at(file_time)) testing::press_at(media_, *choice);
      },
      unticked, 10s, 60s))
      << testing::read_text_file(program_.state_file());
  EXPECT_EQ(program_.quit().code, 0) << program_.errors();
}

TEST_F(MediaWindowProgramTest, ARemovedFileIsGoneFromTheSavedDocumentUntilUndo) {
  const std::string listed = testing::dumped_group(program_.dump(), "Onboard camera");
  ASSERT_NE(listed.find("[Onboard camera] 3 asset(s)"), std::string::npos) << listed;
  ASSERT_NE(listed.find("IMG_0815.JPG kind=Image"), std::string::npos) << listed;
  ASSERT_NO_FATAL_FAILURE(use_a_server_that_shows_message_boxes());
  ASSERT_NO_FATAL_FAILURE(open_media_window());

  // The photo's row selected, then Delete asks first: typed again until the question is up
  // (never while it is up: the key would go to the box).
  const std::string photo = "media-row:IMG_0815.JPG";
  ASSERT_TRUE(testing::click_control_until(program_.controls(), media_, photo,
                                           [&] { return program_.shown(media_).is_selected(photo); }))
      << program_.errors();
  std::optional<std::string> box;
  const auto question_is_up = [&] { return (box = platform::testing::top_level_window_titled("Remove Media")).has_value(); };
  ASSERT_TRUE(testing::type_until(media_, "Delete", question_is_up, 8s)) << program_.errors();
  // Return answers with the first button, "Remove", once the box takes keys.
  ASSERT_TRUE(testing::type_until(*box, "Return", [&] { return !platform::testing::top_level_window_titled("Remove Media"); },
                                  5s))
      << program_.errors();

  const auto onboard = [](const std::string& dump) { return testing::dumped_group(dump, "Onboard camera"); };
  const std::string removed = onboard(program_.save_until(
      program_.document_window(), [&](const std::string& dump) { return !onboard(dump).empty() && onboard(dump) != listed; }));
  EXPECT_NE(removed.find("[Onboard camera] 2 asset(s)"), std::string::npos) << removed;
  EXPECT_EQ(removed.find("IMG_0815.JPG"), std::string::npos) << removed;

  // The removal is the only step to undo: another Ctrl+Z does nothing.
  const std::string back = testing::change_until_saved(
      program_, program_.document_window(), [&] { testing::type_into(program_.document_window(), "ctrl+z"); },
      [&](const std::string& dump) { return onboard(dump) == listed; });
  EXPECT_EQ(onboard(back), listed);
  EXPECT_EQ(program_.quit().code, 0) << program_.errors();
}

}  // namespace
}  // namespace tavio
