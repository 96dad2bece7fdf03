// Help ▸ Check for Updates… in the running application: the check shows its outcome from its own
// thread, so the turns go on while the box is open and a second request is refused; once the
// box is closed the next request starts a new check.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tavio/app/core/app.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/platform/tests/support/held_boxes.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;

platform::UpdateFeedInfo simulated_feed() {
  platform::UpdateFeedInfo info;
  info.feed = "https://updates.example/appinstaller/tavio-3.appinstaller (simulated)";
  info.simulated = platform::UpdateOutcome::UpToDate;
  return info;
}

TEST(UpdateCheckTurn, EveryFinishedCheckShowsItsOutcomeAndLetsTheNextOneStart) {
  testing::HeadlessApp run("tavio-update-turn");
  run.resume();
  App& app = run.app();
  app.update_status.info = simulated_feed();

  for (std::size_t check = 1; check <= 2; ++check) {
    ::testing::internal::CaptureStdout();
    run.drain({action::CheckForUpdates{}}, std::nullopt);
    const bool shown = run.turn_until(
        [&](App&) { return run.dialogs().records().size() == check && !app.update_status.info->check->running; }, 10s);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(shown) << "check " << check << ": " << printed;
    EXPECT_EQ(printed.find("already running"), std::string::npos) << printed;
  }
  for (const auto& record : run.dialogs().records()) {
    EXPECT_EQ(record.title, "Check for Updates");
    EXPECT_EQ(record.text, "Orvan Tavio is up to date.\n\n(simulated)");
  }
}

// While the outcome box is open the application's turns go on (its windows answer), and a
// second request is refused rather than queued behind the box.
TEST(UpdateCheckTurn, TheTurnsGoOnWhileTheOutcomeBoxIsOpen) {
  testing::HeadlessApp run("tavio-update-turn-held");
  run.resume();
  App& app = run.app();
  app.update_status.info = simulated_feed();
  auto boxes = std::make_unique<platform::testing::HeldBoxes>();
  platform::testing::HeldBoxes& held = *boxes;
  app.dialogs = std::move(boxes);

  ::testing::internal::CaptureStdout();
  run.drain({action::CheckForUpdates{}}, std::nullopt);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(run.turn_until([&](App&) { return held.threads().size() == 1; }, 10s));
  // A turn that showed the box itself would have waited for it to close.
  for (int turn = 0; turn < 3; ++turn) run.turn();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_NE(held.threads().front(), std::this_thread::get_id());
  run.drain({action::CheckForUpdates{}}, std::nullopt);
  held.release();
  ASSERT_TRUE(run.turn_until([&](App&) { return !app.update_status.info->check->running; }, 10s));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("updates: a check is already running; ignoring the second request\n"), std::string::npos)
      << printed;
  EXPECT_EQ(held.records().size(), 1u);
}

}  // namespace
}  // namespace tavio
