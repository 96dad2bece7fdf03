// The ⚙ window options menu and the exports toggle of the sample race's window, driven by
// pointer input: the menu only queues actions; the toggle shows and hides the exports popup,
// which cancels and clears jobs of the application's export queue itself.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "tavio/app/widgets/control_places.h"
#include "tavio/app/chrome/window_options.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/tests/chrome/pass_driver.h"
#include "present/tests/support/export_works.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;
using present::test_support::finishes;
using present::test_support::runs_until;
// Jobs of the test's own run until it lets them finish.
using Latch = present::test_support::Gate;

// Three passes run in SetUp before any test reads driver_->layout or a control place.
class WindowOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.open_sample();
    app_ = &run_.app();
    window_ = *app_->main_window;
    driver_ = std::make_unique<testing::PassDriver>(*app_, window_);
    driver_->pass(3);
  }
  // Releasing the latch lets a job blocked on it end, and polling until the queue is idle keeps
  // teardown from proceeding while a job still runs.
  void TearDown() override {
    latch_->release();
    poll_until([&] { return !queue().busy(); });
  }

  // Looks up the rectangle recorded under this name during the driver's GUI passes. It is empty
  // when no such control was drawn.
  std::optional<ControlRect> place(const std::string& name) {
    return control_place(driver_->gui().context(), name);
  }
  // Because ASSERT_TRUE returns only from this helper, a missing control fails the test, but the
  // caller continues past the call.
  void click(const std::string& name) {
    const std::optional<ControlRect> at = place(name);
    ASSERT_TRUE(at) << name;
    driver_->click(at->centre());
  }
  present::ExportQueue& queue() { return *app_->exports->queue(); }
  // Re-checks the predicate, calling queue().poll() and sleeping 1 ms between checks, for at most
  // 10 seconds, then fails the test through ASSERT_TRUE if done() is still false.
  template <class Pred>
  void poll_until(Pred done) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < limit) {
      queue().poll();
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(done());
  }
  // Two finished jobs of no batch and one running.
  std::uint64_t two_done_one_running() {
    queue().push_queued(std::nullopt, true, "first", "", 10, finishes());
    queue().push_queued(std::nullopt, true, "second", "", 10, finishes());
    const std::uint64_t running = queue().push_queued(std::nullopt, true, "third", "", 10, runs_until(latch_));
    poll_until([&] { return queue().job(running)->state.kind == present::ExportJobState::Kind::Running; });
    return running;
  }
  // The toggle's label when the pass drew it, else "".
  std::string toggle_label() {
    driver_->pass(1);
    const std::optional<std::string> label = exports_toggle_text(*app_);
    EXPECT_EQ(label.has_value(), place("exports-toggle").has_value());
    return label.value_or("");
  }

  testing::HeadlessApp run_{"tavio-chrome-options"};
  App* app_ = nullptr;
  WindowId window_ = 0;
  std::unique_ptr<testing::PassDriver> driver_;
  // Shared between the fixture and the running job; TearDown releases it in case a test did not.
  std::shared_ptr<Latch> latch_ = std::make_shared<Latch>();
};

TEST_F(WindowOptionsTest, WithoutExportsTheGearSitsAloneAtTheRowsRightEnd) {
  const std::optional<ControlRect> gear = place("window-options");
  ASSERT_TRUE(gear);
  EXPECT_FALSE(place("exports-toggle"));
  const PanelRect& row = driver_->layout.regions.transport;
  EXPECT_GT(gear->max.x, row.max.x - 20.0f);
  EXPECT_LE(gear->max.x, row.max.x);
  const ControlRect& audio = driver_->layout.transport.audio;
  ASSERT_TRUE(audio.shown);
  EXPECT_LT(audio.max.x, gear->min.x);
}

// The second round selects Hidden while Hidden is already in effect and still expects exactly one
// queued action. push_action plus run_.turn() apply it before the check.
TEST_F(WindowOptionsTest, HiddenQueuesOneActionAndIsTickedNextFrameAlsoWhenAlreadyTicked) {
  for (int round = 0; round < 2; ++round) {
    click("window-options");
    ImGuiWindow* menu = driver_->open_popup();
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->Size.x, 190.0f);
    click("timeline-hidden");
    const auto chosen = driver_->taken<action::SetTimelineVisibility>();
    ASSERT_EQ(chosen.size(), 1u) << "round " << round;
    EXPECT_EQ(chosen[0].visibility, TimelineVisibility::Hidden);
    EXPECT_EQ(driver_->open_popup(), nullptr);
    EXPECT_TRUE(driver_->actions.empty());
    push_action(*app_, window_, chosen[0]);
    run_.turn();
    EXPECT_EQ(build_window_pass_inputs(*app_, window_, platform::Clock::now()).timeline_visibility,
              TimelineVisibility::Hidden);
  }
}

// Each choice closes the menu, so the gear is clicked again before the next one.
TEST_F(WindowOptionsTest, ResetAndSettingsQueueTheirActions) {
  click("window-options");
  click("reset-overlays");
  EXPECT_EQ(driver_->taken<action::ResetOverlayPositions>().size(), 1u);
  click("window-options");
  click("settings");
  EXPECT_EQ(driver_->taken<action::OpenSettings>().size(), 1u);
}

TEST_F(WindowOptionsTest, ToggleCountsJobsAndDisappearsOnceAllAreCleared) {
  const std::uint64_t running = two_done_one_running();
  driver_->pass(1);
  const std::optional<ControlRect> toggle = place("exports-toggle");
  ASSERT_TRUE(toggle);
  EXPECT_LT(toggle->max.x, place("window-options")->min.x);
  // One running of three jobs gives "1/3". Clearing finished jobs leaves "1/1". Once the last job
  // finishes the label is just "1", and clearing it removes the toggle entirely.
  EXPECT_EQ(toggle_label(), "⬇ 1/3");
  queue().clear_finished();
  EXPECT_EQ(toggle_label(), "⬇ 1/1");
  latch_->release();
  poll_until([&] { return !queue().busy(); });
  EXPECT_EQ(toggle_label(), "⬇ 1");
  queue().clear_finished();
  EXPECT_EQ(toggle_label(), "");
  (void)running;
}

TEST_F(WindowOptionsTest, PopupCancelsARunningJobAndTheToggleHidesItAgain) {
  const std::uint64_t running = two_done_one_running();
  driver_->pass(1);
  click("exports-toggle");
  EXPECT_TRUE(app_->exports_popup_open);
  ASSERT_NE(driver_->open_popup(), nullptr);
  // Cancel buttons are named by job id. The click only requests cancellation through the job's
  // progress, and the next pass no longer draws that button.
  const std::string cancel = fmt::format("job-cancel-{}", running);
  ASSERT_TRUE(place(cancel));
  ASSERT_TRUE(place("clear-finished"));
  ASSERT_TRUE(place("cancel-all"));
  click(cancel);
  EXPECT_TRUE(queue().job(running)->progress->cancel_requested());
  driver_->pass(1);
  EXPECT_FALSE(place(cancel));  // "cancelling…" in its place
  EXPECT_TRUE(app_->exports_popup_open);

  click("clear-finished");
  // Only the cancelled, still-running job survives clear-finished.
  EXPECT_EQ(queue().jobs().size(), 1u);

  // A click on the toggle while the popup shows hides it, and it stays hidden.
  click("exports-toggle");
  EXPECT_FALSE(app_->exports_popup_open);
  EXPECT_EQ(driver_->open_popup(), nullptr);
  driver_->pass(3);
  EXPECT_EQ(driver_->open_popup(), nullptr);
  EXPECT_TRUE(driver_->actions.empty());
}

TEST_F(WindowOptionsTest, ADoneJobWithALongLabelShowsItsButtonWhole) {
  // The long label must not push the job's show button past the popup's inner right edge, which is
  // allowed 0.5 points of tolerance.
  const std::uint64_t done = queue().push_queued(
      std::nullopt, true, "Onboard camera — start of race 2 with the second beat and the leeward gate", "", 10,
      finishes());
  poll_until([&] { return queue().job(done)->state.kind == present::ExportJobState::Kind::Done; });
  driver_->pass(1);
  click("exports-toggle");
  driver_->pass(3);
  ImGuiWindow* popup = driver_->open_popup();
  ASSERT_NE(popup, nullptr);
  const std::optional<ControlRect> show = place(fmt::format("show-{}", done));
  ASSERT_TRUE(show);
  EXPECT_LE(show->max.x, popup->Pos.x + popup->Size.x - GImGui->Style.WindowPadding.x + 0.5f)
      << show->max.x << " " << popup->Pos.x << "+" << popup->Size.x;
}

// A click in the central region, outside the popup, both closes it and resets
// app_->exports_popup_open.
TEST_F(WindowOptionsTest, AClickOutsideClosesThePopupAndClearsTheFlag) {
  two_done_one_running();
  driver_->pass(1);
  click("exports-toggle");
  ASSERT_TRUE(app_->exports_popup_open);
  const PanelRect& centre = driver_->layout.regions.central;
  driver_->click(ImVec2(centre.min.x + 40, centre.min.y + 40));
  EXPECT_FALSE(app_->exports_popup_open);
  EXPECT_EQ(driver_->open_popup(), nullptr);
}

}  // namespace
}  // namespace tavio
