// The real program on a private X server with a copy of the sample race, driven by xdotool:
// the media window's time zone menu, Offset field, "New Group…", group switcher and files'
// menu, and the document window's media offset adjuster. Every change is saved with Ctrl+S and
// read back with "--dump".
//
// Controls are clicked where the program reports it drew them, and no click is trusted to land:
// each is given again until its effect shows in the program's report (a menu open, a field
// with the keyboard, a row selected) or in the saved copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {
namespace media_edits_program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::change_until_saved;
using testing::click_control_until;
using testing::dumped_group;
using testing::repeat_until;
using testing::reported_window;
using testing::ScreenPoint;
using testing::type_into;
using testing::type_text;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where the onboard camera's pane lies in the document window (1280 × 760): the left half of
// the body under the missing-media strip.
constexpr int kPaneLeft = 1;
constexpr int kPaneWidth = 638;
constexpr int kPaneBottom = 645;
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
  const fs::path controls = program.dir() / "controls";
  // The computer's zone is one of the zone menu's first rows, which place the menu.
  ASSERT_TRUE(program.start(display, {"TZ=Europe/Berlin", "ORVAN_TAVIO_CONTROL_REPORT=" + controls.string()}))
      << program.errors();
  const std::string media = program.open_media_window();
  ASSERT_FALSE(media.empty()) << program.errors();
  const std::string before = program.dump();
  ASSERT_TRUE(has(before, "IMG_0815.JPG kind=Image resolvable=true start=2024-06-15T10:53:00.000Z")) << before;
  ASSERT_TRUE(has(before, "GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:37:50.000Z")) << before;
  auto shown = [&] { return reported_window(controls, media); };
  // Clicks the named control (with the button) until what it does shows.
  auto click = [&](const std::string& name, auto shows, int button = 1) {
    return click_control_until(controls, media, name, shows, button);
  };
  auto select = [&](const std::string& name) { return click(name, [&] { return shown().is_selected(name); }); };

  // The photo's clock, read in UTC so far, read in Berlin (two hours ahead in June): it starts
  // two hours earlier, and the zone heads the recent zones. The zone menu opens with the
  // keyboard in its filter; "berlin" typed there leaves only Berlin's row.
  const std::string photo_row = "media-row:IMG_0815.JPG";
  const std::string zone_filter = "orvan::media-bar-zone-filter";
  const std::string berlin = "media-zone:Europe/Berlin";
  auto only_berlin = [&] {
    const std::vector<std::string> rows = shown().drawn_starting("media-zone:");
    return std::find(rows.begin(), rows.end(), berlin) != rows.end() &&
           std::all_of(rows.begin(), rows.end(), [](const std::string& row) { return has(row, "Berlin"); });
  };
  const std::string photo_in_berlin = "IMG_0815.JPG kind=Image resolvable=true start=2024-06-15T08:53:00.000Z";
  std::string dump = change_until_saved(
      program, media,
      [&] {
        if (!select(photo_row)) return;
        if (!click("orvan::media-bar-zone-menu", [&] { return shown().is_active(zone_filter); })) return;
        if (!repeat_until(
                [&] {
                  type_into(media, "ctrl+a");
                  type_text(media, "berlin");
                },
                only_berlin)) {
          return;
        }
        click(berlin, [&] { return !shown().drawn(zone_filter); });
      },
      [&](const std::string& d) { return has(d, photo_in_berlin); });
  EXPECT_TRUE(has(dump, photo_in_berlin)) << dump << program.errors();
  const std::string state = testing::read_text_file(program.state_file());
  EXPECT_TRUE(has(state, "\"recent_zones\": [\n    \"Europe/Berlin\"")) << state;

  // The first video's Offset (0) set to 1:30 with Enter: 90 s later; Ctrl+Z takes it back.
  const std::string offset_field = "orvan::media-bar-offset";
  const std::string video_later = "GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:39:20.000Z";
  dump = change_until_saved(
      program, media,
      [&] {
        if (!select("media-row:GX010042.MP4")) return;
        if (!click(offset_field, [&] { return shown().is_active(offset_field); })) return;
        type_into(media, "ctrl+a");
        type_text(media, "1:30");
        type_into(media, "Return");
      },
      [&](const std::string& d) { return has(d, video_later); });
  EXPECT_TRUE(has(dump, video_later)) << dump << program.errors();
  type_into(media, "ctrl+z");
  const std::string video_back = "GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:37:50.000Z";
  dump = program.save_until(media, [&](const std::string& d) { return has(d, video_back); });
  EXPECT_TRUE(has(dump, video_back)) << dump << program.errors();

  // "New Group…" adds "Group 1" (the first free name) and opens its name editor with the name
  // selected: saved as it is, then under the name typed over it. Another click once the editor
  // is up would add another group, so the click is given again only while no editor shows.
  const std::string name_editor = "media-group-name";
  EXPECT_TRUE(repeat_until(
      [&] {
        const testing::ReportedWindow now = shown();
        if (const auto at = now.at("media-new-group"); at && !now.drawn(name_editor)) testing::press_at(media, *at);
      },
      [&] { return shown().is_active(name_editor); }, 10s, 60s));
  dump = program.save_until(media, [&](const std::string& d) { return !dumped_group(d, "Group 1").empty(); });
  EXPECT_EQ(dumped_group(dump, "Group 1"), "  [Group 1] 0 asset(s):\n") << dump;
  type_text(media, "Bow");
  type_into(media, "Return");
  dump = program.save_until(media, [&](const std::string& d) { return !dumped_group(d, "Bow").empty(); });
  EXPECT_EQ(dumped_group(dump, "Bow"), "  [Bow] 0 asset(s):\n") << dump;
  EXPECT_EQ(dumped_group(dump, "Group 1"), "") << dump;

  // Back on the onboard camera through the switcher; the photo's menu moves it to Bow. A click
  // that closed the switcher's list without choosing opens it again.
  const std::string onboard = "media-group:Onboard camera";
  EXPECT_TRUE(repeat_until(
      [&] {
        const testing::ReportedWindow now = shown();
        if (const auto row = now.at(onboard)) {
          testing::press_at(media, *row);
        } else if (const auto switcher = now.at("media-group-switcher")) {
          testing::press_at(media, *switcher);
        }
      },
      [&] { return shown().drawn(photo_row); }, 3s, 60s));
  dump = change_until_saved(
      program, media,
      [&] {
        const std::string to_bow = "media-move-to-Bow";
        if (!click(photo_row, [&] { return shown().drawn("media-move-menu") || shown().drawn(to_bow); }, 3)) return;
        if (!click("media-move-menu", [&] { return shown().drawn(to_bow); })) return;
        click(to_bow, [&] { return !shown().drawn(to_bow); });
      },
      [&](const std::string& d) { return has(dumped_group(d, "Bow"), "IMG_0815.JPG"); });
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
  const fs::path controls = program.dir() / "controls";
  ASSERT_TRUE(program.start(display, {"ORVAN_TAVIO_CONTROL_REPORT=" + controls.string()})) << program.errors();
  const std::string document = program.document_window();
  auto shown = [&] { return reported_window(controls, document); };
  // The window's picture once it stays as it is from one capture to the next.
  auto settled = [&] {
    testing::PpmImage image;
    testing::wait_until(
        [&] {
          image = capture(program.dir(), document);
          std::this_thread::sleep_for(200ms);
          return capture(program.dir(), document).rgb == image.rgb;
        },
        30s);
    return image;
  };
  const std::string before = dumped_group(program.dump(), "Onboard camera");
  ASSERT_EQ(before,
            "  [Onboard camera] 3 asset(s):\n"
            "     GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:37:50.000Z dur=180.0s tracks=2\n"
            "     GX020042.MP4 kind=Video resolvable=false start=2024-06-15T10:40:50.000Z dur=1500.0s tracks=0\n"
            "     IMG_0815.JPG kind=Image resolvable=true start=2024-06-15T10:53:00.000Z dur=10.0s tracks=0\n");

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
  const std::string plus_one_second = "media-offset:+1 s";
  // Every pane has its "↔": the onboard camera's is found by its pane's title; only its panel
  // is open, so the panel's controls are found by name. A second click would close the panel
  // again, so a click is given again only after a long wait.
  ASSERT_TRUE(click_control_until(
      controls, document, "pane:offset-toggle:Onboard camera", [&] { return shown().drawn(plus_one_second); }, 1, 60s,
      10s));
  // The pointer rests on the pane's title, away from the panel's buttons, whose hover colour
  // would show in the pictures.
  const auto rest_pointer = [&] {
    if (const auto title = shown().at("pane:showing:Onboard camera")) testing::move_pointer(document, *title);
  };
  rest_pointer();
  const testing::PpmImage opened = settled();
  const int middle = kPaneLeft + kPaneWidth / 2;
  const std::uint8_t* background = opened.at(middle, kPaneBottom - 2);
  auto plain = [&](int x, int y) { return near_colour(opened.at(x, y), background[0], background[1], background[2], 2); };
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
  const std::uint8_t* opaque = opened.at(kPanelOverVideo.x, kPanelOverVideo.y);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(opaque[c], 0.9 * 32 + 0.1 * behind[c], 4) << c;
  const std::string see_through = "media-offset:See-through";
  EXPECT_TRUE(click_control_until(
      controls, document, see_through, [&] { return shown().is_selected(see_through); }, 1, 60s, 10s));
  rest_pointer();
  const testing::PpmImage faded = settled();
  const std::uint8_t* through = faded.at(kPanelOverVideo.x, kPanelOverVideo.y);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(through[c], 0.2 * 32 + 0.8 * behind[c], 4) << c;

  // "+1 s" three times within a second: the whole group three seconds later. (The program takes
  // one press or release a pass, so none of the three is lost however slowly it draws.)
  const std::optional<ScreenPoint> plus = shown().at(plus_one_second);
  ASSERT_TRUE(plus.has_value());
  // The program draws with the pointer on the button before the first press, so that no press
  // comes in the pass that first sees the pointer there.
  testing::move_pointer(document, *plus);
  testing::passes_drawn(controls, 1, 10s);
  testing::run_command({"xdotool", "click", "--repeat", "3", "--delay", "250", "1"});
  const std::string later =
      "  [Onboard camera] 3 asset(s):\n"
      "     GX010042.MP4 kind=Video resolvable=true start=2024-06-15T10:37:53.000Z dur=180.0s tracks=2\n"
      "     GX020042.MP4 kind=Video resolvable=false start=2024-06-15T10:40:53.000Z dur=1500.0s tracks=0\n"
      "     IMG_0815.JPG kind=Image resolvable=true start=2024-06-15T10:53:03.000Z dur=10.0s tracks=0\n";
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
