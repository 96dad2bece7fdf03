// Help ▸ Check for Updates… in the real program on a private X server, with the outcome
// simulated: each check shows its outcome box, and once the box is closed the next request
// starts a check of its own. A box still open at Quit goes with the program.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;

using testing::count_of;

TEST(UpdateCheckProgram, TwoChecksShowTwoOutcomeBoxes) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-update-check-program");
  ASSERT_TRUE(program.start(display, {"ORVAN_TAVIO_UPDATE_SIM=feed"})) << program.errors();
  const std::string window = program.document_window();

  for (int check = 1; check <= 2; ++check) {
    std::vector<std::string> boxes;
    // Help ▸ Check for Updates…, chosen again (only while no box is up) until the box shows.
    ASSERT_TRUE(testing::click_path_until(
        program.controls(), window, {"menu:Help", "menu-item:Check for Updates\u2026"},
        [&] { return !(boxes = testing::windows_named("^Check for Updates$")).empty(); }, 90s, 10s))
        << "check " << check << ": " << program.errors();
    ASSERT_EQ(boxes.size(), 1u);
    // Return closes it once the box takes keys.
    ASSERT_TRUE(testing::type_until(boxes.front(), "Return",
                                    [] { return testing::windows_named("^Check for Updates$").empty(); }))
        << program.errors();
  }

  const testing::ProgramRun run = program.quit();
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(count_of(run.out, "updates: check says UpToDate \u2014 (simulated)\n"), 2u) << run.out;
  EXPECT_EQ(run.out.find("already running"), std::string::npos) << run.out;
}

// A check's box still open at Quit goes with the program: nothing answers it any more.
TEST(UpdateCheckProgram, AnOutcomeBoxStillOpenAtQuitGoesWithTheProgram) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-update-box-at-quit");
  ASSERT_TRUE(program.start(display, {"ORVAN_TAVIO_UPDATE_SIM=feed"})) << program.errors();
  ASSERT_TRUE(testing::click_path_until(
      program.controls(), program.document_window(), {"menu:Help", "menu-item:Check for Updates\u2026"},
      [&] { return !testing::windows_named("^Check for Updates$").empty(); }, 90s, 10s))
      << program.errors();

  const testing::ProgramRun run = program.quit();
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(testing::wait_until([] { return testing::windows_named("^Check for Updates$").empty(); }, 10s));
}

}  // namespace
}  // namespace tavio
