// The real program on a private X server with a copy of the sample race, its media window
// focused and driven by xdotool: the commands of the media window's own menu bar and the
// chords typed into it reach the window they are meant for. Save, Undo and Redo act on the
// document (read back with "--dump"); Full Screen and Minimize are asked for the media window
// and never for the document window; Close Window closes the media window and leaves the
// document window open.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/sample_program.h"
#include "tavio/app/tests/support/window_manager_requests.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::repeat_until;
using testing::type_into;
using testing::wait_until;
using testing::windows_named;

// A menu of the media window's bar and one of its items, as the control report names them.
using MenuPath = std::vector<std::string>;
const MenuPath kSave{"menu:File", "menu-item:Save"};
const MenuPath kCloseWindow{"menu:File", "menu-item:Close Window"};
// The item names what it takes back ("Undo Offset").
const MenuPath kUndo{"menu:Edit", "menu-item:Undo*"};
const MenuPath kFullScreen{"menu:View", "menu-item:Full Screen"};
const MenuPath kMinimize{"menu:Window", "menu-item:Minimize"};

const std::string kAsRecorded =
    "  [Onboard camera] 3 asset(s):\n"
    "     GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:37:50.000Z dur=180.0s tracks=2\n"
    "     GX020042.MP4 kind=Video resolvable=false start=2024-06-15T10:40:50.000Z dur=1500.0s tracks=0\n"
    "     IMG_0815.JPG kind=Image resolvable=true start=2024-06-15T10:53:00.000Z dur=10.0s tracks=0\n";
// The first video 90 s later.
const std::string kMoved =
    "  [Onboard camera] 3 asset(s):\n"
    "     GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:39:20.000Z dur=180.0s tracks=2\n"
    "     GX020042.MP4 kind=Video resolvable=false start=2024-06-15T10:40:50.000Z dur=1500.0s tracks=0\n"
    "     IMG_0815.JPG kind=Image resolvable=true start=2024-06-15T10:53:00.000Z dur=10.0s tracks=0\n";

bool contains(const std::vector<std::string>& words, const std::string& wanted) {
  return std::find(words.begin(), words.end(), wanted) != words.end();
}

// Every request heard so far, a line each, for a failure's message.
std::string heard(testing::WindowManagerRequests& requests) {
  std::string lines;
  for (const testing::WindowManagerRequest& request : requests.received()) {
    lines += std::to_string(request.window) + ": " + request.words + "\n";
  }
  return lines;
}

class MediaWindowMenuProgramTest : public ::testing::Test {
 protected:
  std::string onboard_files() const { return testing::dumped_group(program_.dump(), "Onboard camera"); }

  // The menu's item chosen in the media window, again until `shows` holds.
  template <class Shows>
  bool choose_until(const MenuPath& item, Shows shows) {
    return testing::click_path_until(program_.controls(), media_, item, shows, 60s, 8s);
  }

  // File ▸ Save of the media window's bar, chosen again until the copy on disk was written.
  bool save_from_the_menu() {
    const fs::file_time_type before = fs::last_write_time(program_.document());
    return choose_until(kSave, [&] { return fs::last_write_time(program_.document()) != before; });
  }

  // The menu item chosen again until the window has asked for `words` (the request of a late
  // first choice may come after a second one).
  bool asks(testing::WindowManagerRequests& requests, const MenuPath& item, const std::string& words) {
    return choose_until(item, [&] { return contains(requests.for_window(media_), words); });
  }

  testing::SampleProgram program_{"tavio-media-window-menu-program"};
  std::string media_;
};

TEST_F(MediaWindowMenuProgramTest, CommandsOfTheFocusedMediaWindowReachTheDocumentOrThatWindow) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  ASSERT_TRUE(program_.start(display)) << program_.errors();
  const std::string document = program_.document_window();
  media_ = program_.open_media_window();
  ASSERT_FALSE(media_.empty()) << program_.errors();
  ASSERT_EQ(onboard_files(), kAsRecorded);

  // The first video's Offset set to 1:30 with Enter, then File ▸ Save of the media window's
  // bar. The row is clicked until it is selected and the field until it has the keyboard; the
  // edit is made again until the saved copy shows it.
  const std::string video = "media-row:GX010042.MP4";
  const std::string offset = "orvan::media-bar-offset";
  ASSERT_TRUE(repeat_until(
      [&] {
        if (!testing::click_control_until(program_.controls(), media_, video,
                                          [&] { return program_.shown(media_).is_selected(video); })) {
          return;
        }
        if (!testing::click_control_until(program_.controls(), media_, offset,
                                          [&] { return program_.shown(media_).is_active(offset); })) {
          return;
        }
        type_into(media_, "ctrl+a");
        testing::type_text(media_, "1:30");
        type_into(media_, "Return");
        save_from_the_menu();
      },
      [&] { return onboard_files() == kMoved; }, 0s, 120s))
      << program_.errors();

  // Edit ▸ Undo of the media window's bar takes it back; Ctrl+Y typed into the media window
  // does it again and Ctrl+S typed into it saves. (A chord acts as it arrives while a menu
  // choice waits for the window's next frame, so each is saved the same way it was made.) The
  // offset is the only step: another Undo or Redo does nothing. (Each try saves before the
  // saved copy is read, once.)
  ASSERT_TRUE(repeat_until(
      [&] {
        if (testing::click_path(program_.controls(), media_, kUndo)) save_from_the_menu();
      },
      [&] { return onboard_files() == kAsRecorded; }, 0s, 90s))
      << program_.errors();
  ASSERT_TRUE(repeat_until(
      [&] {
        type_into(media_, "ctrl+y");
        program_.save(media_, 10s);
      },
      [&] { return onboard_files() == kMoved; }, 0s, 90s))
      << program_.errors();

  // View ▸ Full Screen and Window ▸ Minimize: the media window asks the window manager (there
  // is none here to grant it), the document window asks nothing.
  testing::WindowManagerRequests requests(display);
  ASSERT_TRUE(requests.listening());
  ASSERT_TRUE(asks(requests, kFullScreen, "_NET_WM_STATE add _NET_WM_STATE_FULLSCREEN"))
      << "media window " << media_ << ", document window " << document << ", heard:\n" << heard(requests);
  EXPECT_EQ(requests.for_window(media_).front(), "_NET_WM_STATE add _NET_WM_STATE_FULLSCREEN");
  ASSERT_TRUE(asks(requests, kMinimize, "WM_CHANGE_STATE iconic")) << heard(requests);
  EXPECT_TRUE(requests.for_window(document).empty()) << heard(requests);

  // File ▸ Close Window closes the media window; the document window stays. (Never clicked
  // again once the window is gone: the clicks would land in the document window.)
  EXPECT_TRUE(choose_until(kCloseWindow, [] { return windows_named("^Media$").empty(); })) << program_.errors();
  EXPECT_EQ(windows_named("race"), std::vector<std::string>{document});
  EXPECT_TRUE(testing::viewable(document));
  EXPECT_TRUE(requests.for_window(document).empty()) << heard(requests);

  const testing::ProgramRun run = program_.quit();
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find(" windows=1\n"), std::string::npos) << run.out;
  EXPECT_EQ(onboard_files(), kMoved);
}

}  // namespace
}  // namespace tavio
