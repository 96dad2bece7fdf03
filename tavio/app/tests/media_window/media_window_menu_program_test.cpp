// The real program on a private X server with a copy of the sample race, its media window
// focused and driven by xdotool: the commands of the media window's own menu bar and the
// chords typed into it reach the window they are meant for. Save, Undo and Redo act on the
// document (read back with "--dump"); Full Screen and Minimize are asked for the media window
// and never for the document window; Close Window closes the media window and leaves the
// document window open.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tavio/app/tests/support/sample_program.h"
#include "tavio/app/tests/support/window_manager_requests.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::click_at;
using testing::ScreenPoint;
using testing::type_into;
using testing::wait_until;
using testing::windows_named;

// Places in the media window (980 × 560) at the screen's corner: the bar's titles, the items
// of their menus, the onboard camera's first video (rows sorted by File Time) and the Offset
// field of a video's interpretation bar.
constexpr ScreenPoint kFileMenu{22, 10};
constexpr ScreenPoint kSaveItem{25, 75};
constexpr ScreenPoint kCloseWindowItem{50, 115};
constexpr ScreenPoint kEditMenu{60, 10};
constexpr ScreenPoint kUndoItem{63, 35};
constexpr ScreenPoint kViewMenu{172, 10};
constexpr ScreenPoint kFullScreenItem{190, 125};
constexpr ScreenPoint kWindowMenu{227, 10};
constexpr ScreenPoint kMinimizeItem{229, 57};
constexpr ScreenPoint kFirstVideoRow{60, 122};
constexpr ScreenPoint kOffsetFieldOfAVideo{653, 511};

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

  // A menu of the media window's bar opened and one of its items chosen.
  void choose(ScreenPoint menu, ScreenPoint item) {
    click_at(media_, menu);
    click_at(media_, item);
  }

  // File ▸ Save of the media window's bar, chosen again until the copy on disk was written.
  bool save_from_the_menu() {
    const fs::file_time_type before = fs::last_write_time(program_.document());
    return wait_until(
        [&] {
          choose(kFileMenu, kSaveItem);
          return wait_until([&] { return fs::last_write_time(program_.document()) != before; }, 8s);
        },
        40s);
  }

  // The menu item chosen again until the window has asked for `words` (the request of a late
  // first choice may come after a second one).
  bool asks(testing::WindowManagerRequests& requests, ScreenPoint menu, ScreenPoint item, const std::string& words) {
    return wait_until(
        [&] {
          choose(menu, item);
          return wait_until([&] { return contains(requests.for_window(media_), words); }, 8s);
        },
        40s);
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
  // bar. A loaded machine can take the first clicks before the table has its rows: the edit is
  // made again until the saved copy shows it.
  ASSERT_TRUE(wait_until(
      [&] {
        click_at(media_, kFirstVideoRow);
        click_at(media_, kOffsetFieldOfAVideo);
        type_into(media_, "ctrl+a");
        testing::type_text(media_, "1:30");
        type_into(media_, "Return");
        return save_from_the_menu() && onboard_files() == kMoved;
      },
      90s))
      << program_.errors();

  // Edit ▸ Undo of the media window's bar takes it back; Ctrl+Y typed into the media window
  // does it again and Ctrl+S typed into it saves. (A chord acts as it arrives while a menu
  // choice waits for the window's next frame, so each is saved the same way it was made.)
  ASSERT_TRUE(wait_until(
      [&] {
        choose(kEditMenu, kUndoItem);
        return save_from_the_menu() && onboard_files() == kAsRecorded;
      },
      60s))
      << program_.errors();
  ASSERT_TRUE(wait_until(
      [&] {
        type_into(media_, "ctrl+y");
        return program_.save(media_) && onboard_files() == kMoved;
      },
      60s))
      << program_.errors();

  // View ▸ Full Screen and Window ▸ Minimize: the media window asks the window manager (there
  // is none here to grant it), the document window asks nothing.
  testing::WindowManagerRequests requests(display);
  ASSERT_TRUE(requests.listening());
  ASSERT_TRUE(asks(requests, kViewMenu, kFullScreenItem, "_NET_WM_STATE add _NET_WM_STATE_FULLSCREEN"))
      << "media window " << media_ << ", document window " << document << ", heard:\n" << heard(requests);
  EXPECT_EQ(requests.for_window(media_).front(), "_NET_WM_STATE add _NET_WM_STATE_FULLSCREEN");
  ASSERT_TRUE(asks(requests, kWindowMenu, kMinimizeItem, "WM_CHANGE_STATE iconic")) << heard(requests);
  EXPECT_TRUE(requests.for_window(document).empty()) << heard(requests);

  // File ▸ Close Window closes the media window; the document window stays. (Never clicked
  // again once the window is gone: the clicks would land in the document window.)
  const auto media_window_open = [] { return !windows_named("^Media$").empty(); };
  EXPECT_TRUE(wait_until(
      [&] {
        if (!media_window_open()) return true;
        choose(kFileMenu, kCloseWindowItem);
        return wait_until([&] { return !media_window_open(); }, 8s);
      },
      40s))
      << program_.errors();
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
