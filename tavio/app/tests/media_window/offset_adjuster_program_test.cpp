// The real program on a private X server with a copy of the sample race, its document window
// 560 pixels wide: the onboard camera's pane on the left, split once, is too narrow for its
// header's controls, which fold into the pane's "…" menu. The media offset adjuster opened from
// that menu lies inside the window with every one of its controls, and so does the one of the
// 360 camera's pane at the window's right edge; and "↔ Time offset" opens the adjuster with one
// click after the pointer rested on "⚙ View settings", whose settings open beside the menu.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/x_windows.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {
namespace offset_adjuster_program_test {

using namespace std::chrono_literals;
using testing::ReportedWindow;
using testing::ScreenBox;

constexpr int kWindowWidth = 560;
constexpr int kWindowHeight = 720;
constexpr const char* kItem = "pane:\u2194 Time offset";

const std::vector<std::string> kAdjusterControls = {
    "media-offset:-10 s",
    "media-offset:-1 s",
    "media-offset:-1 frame",
    "media-offset:+1 frame",
    "media-offset:+1 s",
    "media-offset:+10 s",
    "media-offset:Maintain timeline playback position",
    "media-offset:Maintain current frame",
    "media-offset:all-assets",
    "media-offset:See-through",
};

class OffsetAdjusterProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = platform::testing::start_xvfb();
    ASSERT_FALSE(display_.empty());
    ASSERT_TRUE(program_.start(display_)) << program_.errors();
    window_ = program_.document_window();
    testing::run_command({"xdotool", "windowsize", "--sync", window_, std::to_string(kWindowWidth),
                          std::to_string(kWindowHeight)});
    ASSERT_EQ(platform::testing::horizontal_span(window_).width, kWindowWidth);
  }

  ReportedWindow shown() const { return program_.shown(window_); }

  // The report once two passes in a row drew the control at the same place: a panel fits
  // itself to its contents over its first passes.
  std::optional<ReportedWindow> settled(const std::string& control) const {
    std::optional<ScreenBox> before;
    std::optional<ReportedWindow> now;
    testing::wait_until(
        [&] {
          testing::passes_drawn(program_.controls(), 1, 2s);
          now = shown();
          const std::optional<ScreenBox> box = now->box(control);
          const bool same = box && before && box->x == before->x && box->y == before->y &&
                            box->width == before->width && box->height == before->height;
          before = box;
          return same;
        },
        20s, 0ms);
    if (!now || !now->drawn(control)) return std::nullopt;
    return now;
  }

  // The pane's "…" menu clicked until it shows `item`.
  void open_menu(const std::string& pane, const std::string& item) {
    const std::string menu = "pane:more-menu:" + pane;
    ASSERT_TRUE(testing::wait_until([&] { return shown().drawn(menu); }, 60s))
        << pane << " has no … menu\n"
        << testing::read_text_file(program_.controls());
    ASSERT_TRUE(testing::click_control_until(
        program_.controls(), window_, menu, [&] { return shown().drawn(item); }, 1, 60s, 5s))
        << testing::read_text_file(program_.controls());
  }

  // Every control of the adjuster lies inside the window, below its menu bar.
  void expect_adjuster_inside() {
    const std::optional<ReportedWindow> panel = settled("media-offset:-10 s");
    ASSERT_TRUE(panel) << testing::read_text_file(program_.controls());
    const std::optional<ScreenBox> bar = panel->box("menu:File");
    ASSERT_TRUE(bar);
    for (const std::string& name : kAdjusterControls) {
      SCOPED_TRACE(name);
      const std::optional<ScreenBox> box = panel->box(name);
      ASSERT_TRUE(box);
      EXPECT_GE(box->x, 0);
      EXPECT_LE(box->x + box->width, kWindowWidth);
      EXPECT_GE(box->y, bar->y + bar->height);
      EXPECT_LE(box->y + box->height, kWindowHeight);
    }
  }

  std::string display_;
  testing::SampleProgram program_{"tavio-offset-adjuster-inside"};
  std::string window_;
};

TEST_F(OffsetAdjusterProgramTest, OpenedFromANarrowPanesMenuItOpensOnOneClickInsideTheWindow) {
  // The left pane split once, from its "…" menu: the onboard camera keeps the left quarter.
  const std::string left = "Onboard camera";
  open_menu(left, "pane:Split left / right");
  const auto split = [&] {
    const std::optional<ScreenBox> menu = shown().box("pane:more-menu:" + left);
    return menu && menu->x + menu->width < kWindowWidth / 4;
  };
  ASSERT_TRUE(testing::click_control_until(program_.controls(), window_, "pane:Split left / right", split, 1, 60s,
                                           10s))
      << testing::read_text_file(program_.controls());

  // Its menu open and the pointer at rest on "⚙ View settings" until its settings show beside
  // the menu.
  open_menu(left, kItem);
  const std::string settings = "pane:\u2699 View settings";
  ASSERT_TRUE(testing::repeat_until(
      [&] {
        const std::optional<testing::ScreenPoint> at = shown().at(settings);
        if (!at) return;
        testing::move_pointer(window_, {at->x + 1, at->y});
        testing::move_pointer(window_, *at);
      },
      [&] { return shown().popups.size() >= 2; }, 3s, 30s))
      << testing::read_text_file(program_.controls());
  // From there one click on "↔ Time offset" opens the adjuster.
  const std::optional<ReportedWindow> menu = settled(kItem);
  ASSERT_TRUE(menu);
  ASSERT_GE(menu->popups.size(), 2u);
  testing::press_at(window_, *menu->at(kItem));
  EXPECT_TRUE(testing::wait_until([&] { return shown().drawn("media-offset:See-through"); }, 15s))
      << testing::read_text_file(program_.controls());
  expect_adjuster_inside();

  // The right pane, at the window's right edge, has room for its "↔": the adjuster moves there
  // and is placed afresh.
  const std::optional<ScreenBox> on_the_left = shown().box("media-offset:-10 s");
  ASSERT_TRUE(on_the_left);
  ASSERT_TRUE(testing::click_control_until(
      program_.controls(), window_, "pane:offset-toggle:360 camera",
      [&] {
        const std::optional<ScreenBox> nudge = shown().box("media-offset:-10 s");
        return nudge && nudge->x != on_the_left->x;
      },
      1, 60s, 10s))
      << testing::read_text_file(program_.controls());
  expect_adjuster_inside();

  const testing::ProgramRun run = program_.quit();
  EXPECT_EQ(run.code, 0) << run.err;
}

}  // namespace offset_adjuster_program_test
}  // namespace
}  // namespace tavio
