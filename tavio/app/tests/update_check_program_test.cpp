// Help ▸ Check for Updates… in the real program on a private X server, with the outcome
// simulated: each check shows its outcome box, and once the box is closed the next request
// starts a check of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;

// In the document window moved to the screen's corner: the menu bar's last title, Help, and
// its second item, Check for Updates….
constexpr testing::ScreenPoint kHelpTitle{282, 10};
constexpr testing::ScreenPoint kUpdatesItem{320, 53};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(UpdateCheckProgram, TwoChecksShowTwoOutcomeBoxes) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-update-check-program");
  ASSERT_TRUE(program.start(display, {"ORVAN_TAVIO_UPDATE_SIM=feed"})) << program.errors();
  const std::string window = program.document_window();

  for (int check = 1; check <= 2; ++check) {
    std::vector<std::string> boxes;
    // Help (the bar's last title), then its second item; the first click may come before the
    // window takes input.
    ASSERT_TRUE(testing::wait_until(
        [&] {
          testing::click_at(window, kHelpTitle);
          testing::click_at(window, kUpdatesItem);
          return testing::wait_until([&] { return !(boxes = testing::windows_named("^Check for Updates$")).empty(); },
                                     10s);
        },
        60s))
        << "check " << check << ": " << program.errors();
    ASSERT_EQ(boxes.size(), 1u);
    testing::type_into(boxes.front(), "Return");
    ASSERT_TRUE(testing::wait_until([&] { return testing::windows_named("^Check for Updates$").empty(); }, 20s));
  }

  const testing::ProgramRun run = program.quit();
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(count_of(run.out, "updates: check says UpToDate \u2014 (simulated)\n"), 2u) << run.out;
  EXPECT_EQ(run.out.find("already running"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tavio
