// The real program on a private X server with a copy of the sample race, driven by xdotool, a
// stand-in for zenity answering its file and folder dialogs: a file selected in the media
// window is outlined on the timeline; "Add Folder…" on a camera card adds its six media files
// as one step that Ctrl+Z takes back, and the timeline, zoomed onto another race, widens to show
// them outlined; "Add Media…" on a pipe says why it was not added, and a located file of the
// moved card finds its siblings too.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "datasource/tests/support/gpmf_builder.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/sample_program.h"
#include "tavio/app/tests/support/window_grab.h"
#include "tavio/platform/message_wrap.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::click_control_until;
using testing::dumped_group;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Pixels in the selected files' outline colour on the document window's timeline strip: the
// part on the screen below the media window, which sits over the window's top left.
std::size_t import_test_outlined(testing::WindowGrab& grab, const std::string& window) {
  const std::optional<testing::PpmImage> strip = grab.region(window, 0, 570, 1020, 190);
  return strip ? strip->count_near(120, 160, 255, 3, 0, strip->height) : 0;
}

// What a user adds from a camera card: three clips whose container says when they were made,
// two photos whose camera clock wrote their time, a GoPro clip whose only time is its GPS fix,
// a preview and a thumbnail the camera wrote beside a clip, a pipe named like a clip, a clip
// whose name is not UTF-8 text, and notes. `bulk` more files that are not media (the camera's
// own records, say) make the scan last long enough to be watched.
void write_card(const fs::path& card, int bulk) {
  fs::create_directories(card / "MISC");
  for (int i = 0; i < bulk; ++i) std::ofstream(card / "MISC" / fmt::format("{:04}.LOG", i)) << i;
  for (int i = 1; i <= 3; ++i) {
    const std::string clip = media::test::ffmpeg_fixture(
        "mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1", "-pix_fmt", "yuv420p", "-metadata",
                fmt::format("creation_time=2024-06-15T13:{}0:00Z", i)});
    fs::copy_file(clip, card / fmt::format("CAM_000{}.MP4", i));
  }
  const std::string photo =
      media::test::ffmpeg_fixture("jpg", {"-f", "lavfi", "-i", "color=c=gray:size=32x24", "-frames:v", "1"});
  for (int i = 1; i <= 2; ++i) {
    const fs::path path = card / fmt::format("DSC_000{}.JPG", i);
    fs::copy_file(photo, path);
    EXPECT_TRUE(media::test::run({"exiftool", "-q", "-overwrite_original",
                                  fmt::format("-DateTimeOriginal=2024:06:15 13:{}5:00", i + 3), path.string()}));
  }
  using namespace datasource::testing;
  const Bytes fix = gpmf_nest("DEVC", gpmf_nest("STRM", gpsf(3), gpsu("240615115000.000"),
                                                scal_l({10'000'000, 10'000'000}), gps5({{543200000, 101500000}})));
  std::ofstream(card / "GX010077.MP4", std::ios::binary) << as_file(gopro_movie({fix}, 1000, 1000));
  std::ofstream(card / "clip.LRV", std::ios::binary) << "preview";
  std::ofstream(card / "clip.THM", std::ios::binary) << "thumbnail";
  EXPECT_EQ(::mkfifo((card / "pipe.mp4").c_str(), 0600), 0);
  fs::copy_file(card / "CAM_0001.MP4", card / "odd\xff.mp4");
  std::ofstream(card / "notes.txt") << "Card 1, race day\n";
}

// The stand-in for zenity: every file or folder dialog notes that it was asked, then answers
// with the lines of `answer` (waiting up to a minute while the answer is withheld); every
// message box is closed unanswered, its arguments kept one a line.
class DialogStandIn {
 public:
  explicit DialogStandIn(const fs::path& dir)
      : bin_(dir / "bin"), answer_(dir / "dialog-answer"), asked_(dir / "dialogs-asked"), boxes_(dir / "message-boxes") {
    fs::create_directories(bin_);
    std::ofstream(bin_ / "zenity") << "#!/bin/sh\n"
                                      "if [ \"$1\" = --file-selection ]; then\n"
                                      "  echo >> '" << asked_.string() << "'\n"
                                      "  i=0\n"
                                      "  while [ ! -e '" << answer_.string() << "' ] && [ $i -lt 1200 ]; do\n"
                                      "    sleep 0.05; i=$((i + 1))\n"
                                      "  done\n"
                                      "  cat '" << answer_.string() << "' 2>/dev/null; exit 0\n"
                                      "fi\n"
                                      "printf '%s\\n' \"$@\" >> '" << boxes_.string() << "'\n"
                                      "exit 1\n";
    fs::permissions(bin_ / "zenity", fs::perms::owner_all);
    answer({});
  }
  // How many file or folder dialogs were asked for so far.
  std::size_t asked() const {
    const std::string lines = testing::read_text_file(asked_);
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
  }
  // The arguments of the message boxes shown so far.
  std::string boxes() const { return testing::read_text_file(boxes_); }
  // The program's PATH with the stand-in first.
  std::string path_variable() const {
    const char* path = std::getenv("PATH");
    return "PATH=" + bin_.string() + (path ? ":" + std::string(path) : "");
  }
  // The answer every dialog gives from now on (put in place whole: a dialog never reads half).
  void answer(const std::vector<fs::path>& picked) const {
    const fs::path part = answer_.string() + ".part";
    {
      std::ofstream out(part);
      for (const fs::path& p : picked) out << p.string() << "\n";
    }
    fs::rename(part, answer_);
  }
  // Dialogs wait for an answer until the next `answer`.
  void withhold() const { fs::remove(answer_); }

 private:
  fs::path bin_;
  fs::path answer_;
  fs::path asked_;
  fs::path boxes_;
};

// The six new assets of the card as "--dump" lists them, in the order of their paths. A movie's
// creation date is a wall clock without a zone and the photos' clocks have none either: both
// are read in the zone of the computer that adds them (Berlin, two hours ahead of UTC in June);
// the GPS fix is UTC.
const char* const kCardAssets =
    "     CAM_0001.MP4 kind=Video resolvable={0} start=2024-06-15T11:10:00.000Z dur=1.0s tracks=1\n"
    "     CAM_0002.MP4 kind=Video resolvable={0} start=2024-06-15T11:20:00.000Z dur=1.0s tracks=1\n"
    "     CAM_0003.MP4 kind=Video resolvable={0} start=2024-06-15T11:30:00.000Z dur=1.0s tracks=1\n"
    "     DSC_0001.JPG kind=Image resolvable={0} start=2024-06-15T11:45:00.000Z dur=10.0s tracks=1\n"
    "     DSC_0002.JPG kind=Image resolvable={0} start=2024-06-15T11:55:00.000Z dur=10.0s tracks=1\n"
    "     GX010077.MP4 kind=Video resolvable={0} start=2024-06-15T11:50:00.000Z dur=1.0s tracks=0\n";

// Whether the media window shows its scan progress: the bar where the report places it, in its
// frame's and its fill's colours.
bool shows_scan_progress(testing::WindowGrab& grab, const testing::SampleProgram& program, const std::string& media) {
  const std::optional<testing::ScreenBox> bar = program.shown(media).box("media-scan-progress");
  if (!bar) return false;
  const std::optional<testing::PpmImage> place = grab.region(media, bar->x, bar->y, bar->width, bar->height);
  if (!place) return false;
  const std::size_t lit =
      place->count_near(29, 47, 73, 3, 0, place->height) + place->count_near(230, 179, 0, 8, 0, place->height);
  return lit > place->width * place->height * 3 / 4;
}

class MediaImportProgramTest : public ::testing::Test {
 protected:
  // A server without the X core fonts: SDL cannot draw a message box there, so every box goes
  // to the stand-in, which closes it.
  void SetUp() override {
    server_ = std::make_unique<platform::testing::PrivateXvfb>(std::vector<std::string>{"-fp", "built-ins"});
    display_ = server_->display();
    ASSERT_FALSE(display_.empty());
    previous_display_ = std::getenv("DISPLAY") ? std::optional<std::string>(std::getenv("DISPLAY")) : std::nullopt;
    ::setenv("DISPLAY", display_.c_str(), 1);
  }
  void TearDown() override {
    if (previous_display_) {
      ::setenv("DISPLAY", previous_display_->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
  }
  fs::path card() const { return program_.dir() / "card"; }
  bool start() {
    return program_.start(display_, {"TZ=Europe/Berlin", dialogs_.path_variable(),
                                     "ORVAN_TAVIO_CONTROL_REPORT=" + controls().string()});
  }
  fs::path controls() const { return program_.dir() / "controls"; }
  // Add Folder… clicked until its dialog was asked for (answered as `dialogs_` says). A second
  // dialog would add the card again, so the click is given again only after a long wait.
  bool ask_for_a_folder(const std::string& media) {
    const std::size_t asked = dialogs_.asked();
    return click_control_until(
        controls(), media, "media-add-folder", [&] { return dialogs_.asked() > asked; }, 1, 90s, 20s);
  }
  // True once the saved copy holds the card's six files.
  bool card_added(const std::string& media) {
    const auto added = [](const std::string& dump) { return has(dump, "[Onboard camera] 9 asset(s)"); };
    return added(program_.save_until(media, added, 90s));
  }

  std::unique_ptr<platform::testing::PrivateXvfb> server_;
  std::optional<std::string> previous_display_;
  std::string display_;
  testing::SampleProgram program_{"tavio-media-import-program"};
  DialogStandIn dialogs_{program_.dir()};
};

TEST_F(MediaImportProgramTest, AFolderAddsItsSixMediaFilesAsOneStep) {
  write_card(card(), 6000);
  ASSERT_TRUE(start()) << program_.errors();
  const std::string media = program_.open_media_window();
  ASSERT_FALSE(media.empty()) << program_.errors();
  const std::string before = dumped_group(program_.dump(), "Onboard camera");
  const std::string document = program_.document_window();
  testing::WindowGrab grab(display_);

  // The first video's row clicked in the media window: the timeline outlines the video. The
  // click is given again until the outline shows (the table may not have its rows yet).
  ASSERT_EQ(import_test_outlined(grab, document), 0u);
  EXPECT_TRUE(click_control_until(controls(), media, "media-row:GX010042.MP4",
                                  [&] { return import_test_outlined(grab, document) > 0; }))
      << program_.errors();
  // The timeline zoomed onto the second race, which neither the video nor the card's files (an
  // hour before it) are in: no outline is left on the strip.
  EXPECT_TRUE(testing::click_path_until(controls(), document, {"timeline-zoom", "timeline-zoom:Race 2 @*"},
                                        [&] { return import_test_outlined(grab, document) == 0; }))
      << program_.errors();

  // The scan shows its progress for a few tenths of a second: the folder's dialog is held open
  // until the bar is looked for, every 10 ms.
  EXPECT_FALSE(shows_scan_progress(grab, program_, media));
  dialogs_.withhold();
  ASSERT_TRUE(ask_for_a_folder(media)) << program_.errors();
  dialogs_.answer({card()});
  EXPECT_TRUE(testing::wait_until([&] { return shows_scan_progress(grab, program_, media); }, 20s, 10ms));
  ASSERT_TRUE(card_added(media)) << program_.errors();
  // The six new files are the media window's selection, and the timeline widened to take them
  // in: they are outlined on the strip.
  EXPECT_TRUE(testing::wait_until([&] { return import_test_outlined(grab, document) > 0; }, 20s))
      << program_.errors();
  EXPECT_EQ(dumped_group(program_.dump(), "Onboard camera"),
            fmt::format("  [Onboard camera] 9 asset(s):\n{}{}", before.substr(before.find('\n') + 1),
                        fmt::format(fmt::runtime(kCardAssets), "true")));
  // Nothing was said about the side files, the pipe, the odd name or the notes, and the six
  // new rows are the selection: Delete asks about six files (the box is closed unanswered).
  EXPECT_EQ(dialogs_.boxes(), "") << program_.errors();
  EXPECT_TRUE(testing::type_until(media, "Delete", [&] {
    return has(dialogs_.boxes(), "--title=Remove Media\n--text=Remove 6 media files from this document?\n");
  })) << dialogs_.boxes() << program_.errors();

  // The pipe chosen alone says why it was not added, in a box, without waiting on it.
  dialogs_.answer({card() / "pipe.mp4"});
  // zenity is handed the text in lines short enough for the screen.
  const std::string said =
      "--title=Add Media\n--text=" +
      platform::wrap_message_text(fmt::format("\u201cpipe.mp4\u201d could not be added \u2014 open {}: not a regular file.",
                                              (card() / "pipe.mp4").string())) +
      "\n";
  EXPECT_TRUE(click_control_until(
      controls(), media, "media-add-files", [&] { return has(dialogs_.boxes(), said); }, 1, 60s, 10s))
      << dialogs_.boxes() << program_.errors();

  // One Ctrl+Z removes all six (the card's is the only step to undo: another Ctrl+Z does
  // nothing).
  const std::string undone = testing::change_until_saved(
      program_, media, [&] { testing::type_into(media, "ctrl+z"); },
      [&](const std::string& dump) { return dumped_group(dump, "Onboard camera") == before; });
  EXPECT_EQ(dumped_group(undone, "Onboard camera"), before);

  const testing::ProgramRun run = program_.quit();
  EXPECT_EQ(run.code, 0) << run.err;
}

TEST_F(MediaImportProgramTest, OneLocatedFileOfAMovedCardFindsTheOthers) {
  write_card(card(), 0);
  ASSERT_TRUE(start()) << program_.errors();
  std::string media = program_.open_media_window();
  ASSERT_FALSE(media.empty()) << program_.errors();
  dialogs_.answer({card()});
  ASSERT_TRUE(ask_for_a_folder(media)) << program_.errors();
  ASSERT_TRUE(card_added(media)) << program_.errors();
  EXPECT_EQ(program_.quit().code, 0);

  // The card moved: reopened, its six files are missing.
  const fs::path moved = program_.dir() / "moved" / "card";
  fs::create_directories(moved.parent_path());
  fs::rename(card(), moved);
  const std::string missing = program_.dump();
  EXPECT_TRUE(has(dumped_group(missing, "Onboard camera"), fmt::format(fmt::runtime(kCardAssets), "false"))) << missing;
  EXPECT_TRUE(has(missing, "unresolved media (7):")) << missing;
  ASSERT_TRUE(start()) << program_.errors();
  media = program_.open_media_window();
  ASSERT_FALSE(media.empty()) << program_.errors();

  // Locate… on the first of them, answered with its new place: after the reload every file of
  // the card resolves through one folder answer. Clicked until the answer is kept (a second
  // answer while the first is taken gives the same place).
  dialogs_.answer({moved / "CAM_0001.MP4"});
  EXPECT_TRUE(click_control_until(
      controls(), media, "media-locate:CAM_0001.MP4",
      [&] { return has(testing::read_text_file(program_.state_file()), "\"to\": \"" + moved.string() + "\""); }, 1,
      90s, 10s))
      << testing::read_text_file(program_.state_file()) << program_.errors();
  const std::string state = testing::read_text_file(program_.state_file());
  EXPECT_TRUE(has(state, "\"dirs\": [\n      {\n        \"from\": \"" + card().string() + "\",\n        \"to\": \"" +
                             moved.string() + "\"\n      }\n    ]"))
      << state;
  // The reload after the answer takes its time: saved again until the dump shows it.
  const std::string resolved = fmt::format(fmt::runtime(kCardAssets), "true");
  const std::string dump =
      program_.save_until(media, [&](const std::string& d) { return has(dumped_group(d, "Onboard camera"), resolved); });
  EXPECT_TRUE(has(dumped_group(dump, "Onboard camera"), resolved)) << dump << program_.errors();
  EXPECT_TRUE(has(dump, "unresolved media (1):\n  - /media/sailing/2024-06-15/GX020042.MP4\n")) << dump;

  const testing::ProgramRun run = program_.quit();
  EXPECT_EQ(run.code, 0) << run.err;
}

}  // namespace
}  // namespace tavio
