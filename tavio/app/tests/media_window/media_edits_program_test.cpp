// The real program on a private X server with a copy of the sample race, driven by xdotool:
// the media window's time zone menu, Offset field, "New Group…", group switcher and files'
// menu, and the document window's media offset adjuster. Every change is saved with Ctrl+S and
// read back with "--dump".

#include <gtest/gtest.h>

#include <cstdlib>

#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {
namespace media_edits_program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::click_at;
using testing::dumped_group;
using testing::ScreenPoint;
using testing::type_into;
using testing::type_text;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Places in the media window (980 × 560) at the screen's corner, the sample's onboard camera
// shown and its rows sorted by File Time.
constexpr ScreenPoint kImageRow{60, 93};
constexpr ScreenPoint kFirstVideoRow{60, 122};
// The interpretation bar: with a photo selected (Custom Time) the File Time field comes first
// and moves the zone menu right; a video's bar has no File Time field.
constexpr ScreenPoint kZoneMenuOfAPhoto{713, 512};
constexpr ScreenPoint kZoneSearchFirstResult{642, 158};
constexpr ScreenPoint kOffsetFieldOfAVideo{653, 511};
constexpr ScreenPoint kNewGroup{298, 32};
constexpr ScreenPoint kSwitcher{128, 32};
constexpr ScreenPoint kSwitcherFirstLine{80, 56};
constexpr ScreenPoint kMoveToGroup{120, 108};
constexpr ScreenPoint kMoveToSecondGroup{310, 126};

// Places in the document window (1280 × 760) at the screen's corner: the onboard camera's pane
// fills the left half of the body under the missing-media strip.
constexpr ScreenPoint kOffsetToggle{189, 56};
constexpr int kPaneLeft = 1;
constexpr int kPaneWidth = 638;
constexpr int kPaneBottom = 645;
constexpr ScreenPoint kPlusOneSecond{443, 426};
constexpr ScreenPoint kSeeThrough{93, 621};
// Inside the panel, clear of its texts, with the video behind it.
constexpr ScreenPoint kPanelOverVideo{540, 470};

testing::PpmImage capture(const fs::path& dir, const std::string& window) {
  const fs::path shot = dir / "shot.ppm";
  testing::run_command({"import", "-depth", "8", "-window", window, shot.string()});
  return testing::read_ppm(shot);
}

bool near_colour(const std::uint8_t* p, int r, int g, int b, int tolerance) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

TEST(MediaEditsProgramTest, ZoneOffsetNewGroupAndMoveAreSaved) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-media-edits-program");
  // The computer's zone is one of the zone menu's first rows, which place the menu.
  ASSERT_TRUE(program.start(display, {"TZ=Europe/Berlin"})) << program.errors();
  const std::string media = program.open_media_window();
  ASSERT_FALSE(media.empty()) << program.errors();
  const std::string before = program.dump();
  ASSERT_TRUE(has(before, "IMG_0815.JPG kind=Image resolvable=true start=2024-06-15T10:53:00.000Z")) << before;
  ASSERT_TRUE(has(before, "GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:37:50.000Z")) << before;

  // The photo's clock, read in UTC so far, read in Berlin (two hours ahead in June): it starts
  // two hours earlier, and the zone heads the recent zones.
  click_at(media, kImageRow);
  click_at(media, kZoneMenuOfAPhoto);
  type_text(media, "berlin");
  click_at(media, kZoneSearchFirstResult);
  const std::string photo_in_berlin = "IMG_0815.JPG kind=Image resolvable=true start=2024-06-15T08:53:00.000Z";
  std::string dump = program.save_until(media, [&](const std::string& d) { return has(d, photo_in_berlin); });
  EXPECT_TRUE(has(dump, photo_in_berlin)) << dump << program.errors();
  const std::string state = testing::read_text_file(program.state_file());
  EXPECT_TRUE(has(state, "\"recent_zones\": [\n    \"Europe/Berlin\"")) << state;

  // The first video's Offset (0) set to 1:30 with Enter: 90 s later; Ctrl+Z takes it back.
  click_at(media, kFirstVideoRow);
  click_at(media, kOffsetFieldOfAVideo);
  type_into(media, "ctrl+a");
  type_text(media, "1:30");
  type_into(media, "Return");
  const std::string video_later = "GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:39:20.000Z";
  dump = program.save_until(media, [&](const std::string& d) { return has(d, video_later); });
  EXPECT_TRUE(has(dump, video_later)) << dump << program.errors();
  type_into(media, "ctrl+z");
  const std::string video_back = "GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:37:50.000Z";
  dump = program.save_until(media, [&](const std::string& d) { return has(d, video_back); });
  EXPECT_TRUE(has(dump, video_back)) << dump << program.errors();

  // "New Group…" adds "Group 1" (the first free name) and opens its name editor with the name
  // selected: saved as it is, then under the name typed over it.
  click_at(media, kNewGroup);
  dump = program.save_until(media, [&](const std::string& d) { return !dumped_group(d, "Group 1").empty(); });
  EXPECT_EQ(dumped_group(dump, "Group 1"), "  [Group 1] 0 asset(s):\n") << dump;
  type_text(media, "Bow");
  type_into(media, "Return");
  dump = program.save_until(media, [&](const std::string& d) { return !dumped_group(d, "Bow").empty(); });
  EXPECT_EQ(dumped_group(dump, "Bow"), "  [Bow] 0 asset(s):\n") << dump;
  EXPECT_EQ(dumped_group(dump, "Group 1"), "") << dump;

  // Back on the onboard camera through the switcher; the photo's menu moves it to Bow.
  click_at(media, kSwitcher);
  click_at(media, kSwitcherFirstLine);
  click_at(media, kImageRow, 3);
  click_at(media, kMoveToGroup);
  click_at(media, kMoveToSecondGroup);
  dump = program.save_until(media, [&](const std::string& d) { return has(dumped_group(d, "Bow"), "IMG_0815.JPG"); });
  const std::string bow = dumped_group(dump, "Bow");
  EXPECT_TRUE(bow.starts_with("  [Bow] 1 asset(s):\n     IMG_0815.JPG kind=Image")) << dump;
  EXPECT_FALSE(has(dumped_group(dump, "Onboard camera"), "IMG_0815.JPG")) << dump;

  const testing::ProgramRun run = program.quit();
  EXPECT_EQ(run.code, 0) << run.err;
}

TEST(MediaEditsProgramTest, ThreeQuickNudgesMoveTheGroupAndOneUndoTakesThemBack) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-offset-adjuster-program");
  ASSERT_TRUE(program.start(display)) << program.errors();
  const std::string document = program.document_window();
  const std::string before = dumped_group(program.dump(), "Onboard camera");
  ASSERT_EQ(before,
            "  [Onboard camera] 3 asset(s):\n"
            "     GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:37:50.000Z dur=180.0s tracks=2\n"
            "     GX020042.MP4 kind=Video resolvable=false start=2024-06-15T10:40:50.000Z dur=1500.0s tracks=0\n"
            "     IMG_0815.JPG kind=Image resolvable=true start=2024-06-15T10:53:00.000Z dur=? tracks=0\n");

  // The paused first frame, without the panel: once the picture is drawn over the pane's plain
  // background and stays as it is from one frame to the next.
  testing::PpmImage bare;
  testing::wait_until(
      [&] {
        bare = capture(program.dir(), document);
        if (bare.width <= static_cast<std::uint32_t>(kPaneLeft + kPaneWidth)) return false;
        const std::uint8_t* plain = bare.at(kPaneLeft + kPaneWidth / 2, kPaneBottom - 2);
        if (near_colour(bare.at(kPanelOverVideo.x, kPanelOverVideo.y), plain[0], plain[1], plain[2], 2)) return false;
        std::this_thread::sleep_for(200ms);
        return capture(program.dir(), document).rgb == bare.rgb;
      },
      30s);
  ASSERT_GT(bare.width, static_cast<std::uint32_t>(kPaneLeft + kPaneWidth));
  const std::uint8_t* video = bare.at(kPanelOverVideo.x, kPanelOverVideo.y);
  const int behind[3] = {video[0], video[1], video[2]};

  // "↔" opens the panel, centred at the pane's bottom 8 points above its edge: its border is
  // the first thing above the pane's plain background, straight up from the pane's middle.
  click_at(document, kOffsetToggle);
  testing::move_pointer(document, {300, 300});
  testing::PpmImage shown = capture(program.dir(), document);
  const int middle = kPaneLeft + kPaneWidth / 2;
  const std::uint8_t* background = shown.at(middle, kPaneBottom - 2);
  auto plain = [&](int x, int y) { return near_colour(shown.at(x, y), background[0], background[1], background[2], 2); };
  int border = kPaneBottom - 2;
  while (border > kPaneBottom - 100 && plain(middle, border)) --border;
  EXPECT_EQ(kPaneBottom - (border + 1), 8);
  int left = kPaneLeft + 1;
  while (left < middle && plain(left, border - 10)) ++left;
  int right = kPaneLeft + kPaneWidth - 2;
  while (right > middle && plain(right, border - 10)) --right;
  EXPECT_NEAR((left + right + 1) / 2.0, kPaneLeft + kPaneWidth / 2.0, 1.0) << left << " " << right;
  EXPECT_GT(right - left, 300);
  // The frame (grey 32) at 0.9 hides most of the picture; See-through (0.2) lets it through.
  const std::uint8_t* opaque = shown.at(kPanelOverVideo.x, kPanelOverVideo.y);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(opaque[c], 0.9 * 32 + 0.1 * behind[c], 4) << c;
  click_at(document, kSeeThrough);
  testing::move_pointer(document, {300, 300});
  const testing::PpmImage faded = capture(program.dir(), document);
  const std::uint8_t* through = faded.at(kPanelOverVideo.x, kPanelOverVideo.y);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(through[c], 0.2 * 32 + 0.8 * behind[c], 4) << c;

  // "+1 s" three times within a second: the whole group three seconds later.
  testing::run_command({"xdotool", "mousemove", "--window", document, std::to_string(kPlusOneSecond.x),
                        std::to_string(kPlusOneSecond.y)});
  testing::run_command({"xdotool", "click", "--repeat", "3", "--delay", "250", "1"});
  const std::string later =
      "  [Onboard camera] 3 asset(s):\n"
      "     GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:37:53.000Z dur=180.0s tracks=2\n"
      "     GX020042.MP4 kind=Video resolvable=false start=2024-06-15T10:40:53.000Z dur=1500.0s tracks=0\n"
      "     IMG_0815.JPG kind=Image resolvable=true start=2024-06-15T10:53:03.000Z dur=? tracks=0\n";
  const std::string nudged = program.save_until(
      document, [&](const std::string& d) { return dumped_group(d, "Onboard camera") == later; }, 30s);
  EXPECT_EQ(dumped_group(nudged, "Onboard camera"), later);

  // One Ctrl+Z takes all three back.
  type_into(document, "ctrl+z");
  const std::string undone = program.save_until(
      document, [&](const std::string& d) { return dumped_group(d, "Onboard camera") == before; }, 30s);
  EXPECT_EQ(dumped_group(undone, "Onboard camera"), before);

  const testing::ProgramRun run = program.quit();
  EXPECT_EQ(run.code, 0) << run.err;
}

}  // namespace media_edits_program_test
}  // namespace
}  // namespace tavio
