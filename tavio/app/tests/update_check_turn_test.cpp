// Help ▸ Check for Updates… in the running application: the outcome of a check that finished
// on its own thread is shown by a later turn, after which the next request starts a new check.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tavio/app/core/app.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;

TEST(UpdateCheckTurn, EveryFinishedCheckShowsItsOutcomeAndLetsTheNextOneStart) {
  testing::HeadlessApp run("tavio-update-turn");
  run.resume();
  App& app = run.app();
  platform::UpdateFeedInfo info;
  info.feed = "https://updates.example/appinstaller/tavio-3.appinstaller (simulated)";
  info.simulated = platform::UpdateOutcome::UpToDate;
  app.update_status.info = info;

  for (std::size_t check = 1; check <= 2; ++check) {
    ::testing::internal::CaptureStdout();
    run.drain({action::CheckForUpdates{}}, std::nullopt);
    const bool shown = run.turn_until([&](App&) { return run.dialogs().records().size() == check; }, 10s);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(shown) << "check " << check << ": " << printed;
    EXPECT_EQ(printed.find("already running"), std::string::npos) << printed;
    EXPECT_FALSE(app.update_status.info->check->running.load()) << "check " << check;
  }
  for (const auto& record : run.dialogs().records()) {
    EXPECT_EQ(record.title, "Check for Updates");
    EXPECT_EQ(record.text, "Orvan Tavio is up to date.\n\n(simulated)");
  }
}

}  // namespace
}  // namespace tavio
