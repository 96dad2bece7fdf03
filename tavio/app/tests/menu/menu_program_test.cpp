// The real program on a private X server with a copy of the sample race and a remembered
// window showing one map pane: a drag leaves the map's view free, away from every boat; the same
// race opened again from a second launch (forwarded to this run) starts the window afresh, the
// map tracking its boats again; Ctrl+Shift+N typed into the window opens a second document
// window whose panes carry the user's default metrics; both windows show the menu bar along
// their top, and Ctrl+Q ends the run with both windows counted.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "present/tests/layout_test_support.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/menu_bar_pixels.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/window_grab.h"
#include "tavio/app/tests/support/x_session.h"
#include "tavio/platform/tests/support/xvfb.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pixels of the sample's three boats' own colours in the window's map, on the screen's part of
// it (the window is wider than the screen) right of the metrics overlay, which is drawn in the
// main boat's colour.
std::size_t menu_test_boat_pixels(testing::WindowGrab& grab, const std::string& window) {
  const std::optional<testing::PpmImage> map = grab.region(window, 250, 70, 770, 570);
  if (!map) return 0;
  return map->count(0x1F, 0x77, 0xB4, 0, map->height) + map->count(0xD6, 0x27, 0x28, 0, map->height) +
         map->count(0x2C, 0xA0, 0x2C, 0, map->height);
}

class MenuProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-menu-program-" + std::to_string(::getpid()));
    testing::prepare_sample_copy(dir_);
    fs::copy_file(dir_ / "race.tvd3", dir_ / "again.tvd3");
    fs::create_directories(dir_ / "run-again");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(MenuProgramTest, FreeMapTracksAgainOnReopenAndANewWindowTakesTheUsersMetrics) {
  using namespace present::testing_support;
  AppState state;
  PersistedWindow remembered;
  remembered.layout = layout_of(pane(0, present::PaneKind::Map), 1).to_persisted({});
  state.windows.push_back(remembered);
  present::MetricSet overlay;
  overlay.before_gun = {present::Metric::for_channel("TWS"), present::Metric::for_channel("TWA")};
  overlay.after_gun = {present::Metric::for_channel("BoatSpeed")};
  state.default_overlay_metrics = overlay;
  save_app_state_to(state, dir_ / "run" / "state");

  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  const fs::path report = dir_ / "controls";
  const std::vector<std::string> env{"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                                     "ORVAN_TAVIO_USAGE=off", "ORVAN_TAVIO_CONTROL_REPORT=" + report.string()};
  const testing::StartedProgram program = testing::start_tavio({"--secs", "120", (dir_ / "race.tvd3").string()},
                                                               dir_ / "run", env);
  std::vector<std::string> windows;
  ASSERT_TRUE(testing::wait_until([&] { return !(windows = testing::windows_named("race")).empty(); }, 60s))
      << testing::read_text_file(program.err_file);
  const std::string first = windows.front();
  testing::run_command({"xdotool", "windowmove", "--sync", first, "0", "0"});

  // The map tracks the boats; drags leave its view free and carry them out of sight.
  testing::WindowGrab grab(display);
  ASSERT_TRUE(testing::wait_until([&] { return menu_test_boat_pixels(grab, first) > 15; }, 30s))
      << testing::read_text_file(program.err_file);
  EXPECT_TRUE(testing::repeat_until([&] { testing::drag_across(report, first, "map:body", 700, 60); },
                                    [&] { return menu_test_boat_pixels(grab, first) == 0; }, 2s, 90s));
  // The same race opened again by a second launch, which hands it to this run and ends: the
  // window starts afresh and its map tracks the boats again.
  const testing::StartedProgram again =
      testing::start_tavio({"--secs", "30", (dir_ / "again.tvd3").string()}, dir_ / "run-again", env);
  EXPECT_EQ(testing::finish_tavio(again).code, 0);
  ASSERT_TRUE(testing::wait_until([&] { return !testing::windows_named("again").empty(); }, 60s))
      << testing::read_text_file(program.err_file);
  EXPECT_TRUE(testing::wait_until([&] { return menu_test_boat_pixels(grab, first) > 15; }, 30s))
      << testing::read_text_file(program.err_file);

  // A second chord would open a third window: typed again only after a long wait.
  ASSERT_TRUE(testing::type_until(first, "ctrl+shift+n", [&] { return testing::windows_named("again").size() >= 2; },
                                  20s))
      << testing::read_text_file(program.err_file);
  windows = testing::windows_named("again");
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

  const testing::ProgramRun run = testing::quit_with_keys(first, program);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find(" windows=2\n"), std::string::npos) << run.out;

  // The new window shows the group's media pane with the user's default overlay metrics.
  const AppState saved = load_app_state_from(dir_ / "run" / "state");
  ASSERT_EQ(saved.windows.size(), 2u);
  int media_leaves = 0;
  for (const PersistedWindow& window : saved.windows) {
    ASSERT_TRUE(window.layout);
    const present::Layout layout = present::Layout::from_persisted(*window.layout);
    for (const present::PaneEntry& leaf : layout.leaves()) {
      if (!leaf.content.is_media()) continue;
      ++media_leaves;
      const present::PaneState* pane = layout.leaf(leaf.pane);
      ASSERT_NE(pane, nullptr);
      EXPECT_EQ(pane->metrics.before_gun, overlay.before_gun);
      EXPECT_EQ(pane->metrics.after_gun, overlay.after_gun);
    }
  }
  EXPECT_EQ(media_leaves, 1);
}

}  // namespace
}  // namespace tavio
