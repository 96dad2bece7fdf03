/*
 * Tests how schedule_redraws turns a set of PacedWindow records and one loop turn's state into
 * each window's redraw flag and the loop's ControlFlow. The simulate helper plays out a sleeping
 * loop: it feeds each turn's updated window back into the next turn and clears needs_repaint after
 * a redraw, as drawing would. fresh() sets every timer of a window to kStart, so its first turn is
 * due at once. The other cases call schedule_redraws directly to check single deadlines: idle
 * wake-ups, GUI repaint requests, minimised polls, retries of covered windows, headless runs and
 * no windows at all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tavio/app/core/redraw_pacing.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;
using platform::ControlFlow;

// Starting 1000 s past Instant{} keeps instants before kStart, such as kStart - 100ms in the
// minimised test, after that zero instant.
const Instant kStart = Instant{} + 1000s;

// Runs the turns a sleeping loop would make from `start` to `end`: each turn comes when the
// previous turn's control flow lets the loop wake. Returns the instants of the redraws.
struct Simulation {
  std::vector<Instant> redraws;
  int turns = 0;
};

Simulation simulate(PacedWindow window, bool busy, std::chrono::nanoseconds length) {
  Simulation sim;
  Instant now = kStart;
  const Instant end = kStart + length;
  while (now < end) {
    ++sim.turns;
    std::vector<PacedWindow> windows{window};
    const ControlFlow flow = schedule_redraws(windows, {now, false, busy, std::nullopt});
    window = windows[0];
    if (window.redraw) {
      sim.redraws.push_back(now);
      // Clearing the flag stands in for the draw; without it a window that stays dirty would
      // redraw on every turn.
      window.needs_repaint = false;
    }
    // A sleeping loop must never be told to poll, which would spin it without sleeping.
    EXPECT_NE(flow.kind, ControlFlow::Kind::Poll);
    // A plain Wait has no deadline to wake at, so the simulation cannot advance and stops.
    if (flow.kind != ControlFlow::Kind::WaitUntil) break;
    // A redraw request wakes the loop at once; otherwise it sleeps until the deadline.
    now = window.redraw ? now + 1ns : std::max(flow.deadline, now + 1ns);
  }
  return sim;
}

PacedWindow fresh(std::optional<double> hz) {
  PacedWindow w;
  w.refresh_hz = hz;
  w.minimised_checked_at = w.retry_redraw_at = w.next_frame_at = kStart;
  return w;
}

TEST(RedrawPacingTest, PlayingRedrawsOncePerRefreshPeriod) {
  struct Case {
    std::optional<double> hz;
    double rate;
  };
  // Refresh rates are paced, not copied: 1000 Hz draws at 500, 5 Hz at 10, and an unknown rate at
  // 120.
  for (const Case c : {Case{60.0, 60.0}, Case{1000.0, 500.0}, Case{5.0, 10.0}, Case{std::nullopt, 120.0}}) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(paced_rate_hz(c.hz), c.rate);
    const Simulation sim = simulate(fresh(c.hz), /*busy=*/true, 1s);
    ASSERT_GE(sim.redraws.size(), 2u);
    const auto gap = sim.redraws[1] - sim.redraws[0];
    EXPECT_NEAR(std::chrono::duration<double>(gap).count(), 1.0 / c.rate, 1e-6);
    // Over one simulated second the redraw count should match the paced rate to within one frame.
    EXPECT_NEAR(static_cast<double>(sim.redraws.size()), c.rate, 1.0);
  }
}

TEST(RedrawPacingTest, IdleWindowDrawsOnceThenWakesFourTimesASecond) {
  const Simulation sim = simulate(fresh(60.0), /*busy=*/false, 1s);
  ASSERT_EQ(sim.redraws.size(), 1u);
  EXPECT_EQ(sim.redraws[0], kStart);
  // The first turn draws; the wake-ups after it come every 250 ms.
  EXPECT_LE(sim.turns, 1 + 1 + 4);
  std::vector<PacedWindow> idle{fresh(60.0)};
  idle[0].needs_repaint = false;
  const ControlFlow flow = schedule_redraws(idle, {kStart, false, false, std::nullopt});
  EXPECT_FALSE(idle[0].redraw);
  EXPECT_EQ(flow.kind, ControlFlow::Kind::WaitUntil);
  // An idle, clean window sleeps 250 ms from now.
  EXPECT_EQ(flow.deadline, kStart + 250ms);
}

TEST(RedrawPacingTest, GuiRepaintRequestIsHonouredWhenItComes) {
  std::vector<PacedWindow> w{fresh(60.0)};
  w[0].needs_repaint = false;
  w[0].gui_repaint_at = kStart + 100ms;
  ControlFlow flow = schedule_redraws(w, {kStart, false, false, std::nullopt});
  EXPECT_FALSE(w[0].redraw);
  EXPECT_EQ(flow.deadline, kStart + 100ms);
  flow = schedule_redraws(w, {kStart + 100ms, false, false, std::nullopt});
  EXPECT_TRUE(w[0].redraw);
  // A request further away than the idle wake-up still wakes the loop at 250 ms.
  w[0].gui_repaint_at = kStart + 10s;
  flow = schedule_redraws(w, {kStart + 200ms, false, false, std::nullopt});
  EXPECT_FALSE(w[0].redraw);
  // The 10 s request is further off than the idle wake-up, so the deadline is 200 ms + 250 ms =
  // 450 ms.
  EXPECT_EQ(flow.deadline, kStart + 450ms);
}

TEST(RedrawPacingTest, MinimisedWindowIsNeverDrawnAndWakesForItsNextPoll) {
  std::vector<PacedWindow> w{fresh(60.0)};
  w[0].minimised = true;
  w[0].minimised_checked_at = kStart - 100ms;
  const ControlFlow flow = schedule_redraws(w, {kStart, false, /*busy=*/true, std::nullopt});
  EXPECT_FALSE(w[0].redraw);
  EXPECT_EQ(flow.kind, ControlFlow::Kind::WaitUntil);
  // Last checked 100 ms before kStart, the next poll falls 250 ms after that check, at kStart +
  // 150 ms.
  EXPECT_EQ(flow.deadline, kStart + 150ms);
}

TEST(RedrawPacingTest, CoveredWindowIsRetriedEvery16MsEvenWhenIdle) {
  for (bool occluded : {true, false}) {
    std::vector<PacedWindow> w{fresh(60.0)};
    w[0].occluded = occluded;
    w[0].surface_skipped = !occluded;
    w[0].needs_repaint = false;
    std::vector<Instant> retries;
    for (Instant now = kStart; now < kStart + 100ms; now += 1ms) {
      const ControlFlow flow = schedule_redraws(w, {now, false, false, std::nullopt});
      if (w[0].redraw) retries.push_back(now);
      // Each turn's deadline is the window's next retry instant.
      EXPECT_EQ(flow.deadline, w[0].retry_redraw_at);
    }
    // Over 100 ms in 1 ms steps, retries come at 0, 16, 32, 48, 64, 80 and 96 ms: seven in all.
    ASSERT_EQ(retries.size(), 7u);
    for (std::size_t i = 1; i < retries.size(); ++i) EXPECT_EQ(retries[i] - retries[i - 1], 16ms);
  }
}

TEST(RedrawPacingTest, HeadlessRunDrawsEveryWindowEveryTurnWithoutSleeping) {
  std::vector<PacedWindow> w{fresh(60.0), fresh(60.0)};
  w[0].needs_repaint = w[1].needs_repaint = false;
  // Even a frame due a full second later is drawn on every headless turn.
  w[1].next_frame_at = kStart + 1s;
  for (int turn = 0; turn < 3; ++turn) {
    const ControlFlow flow = schedule_redraws(w, {kStart + turn * 1ms, true, false, std::nullopt});
    EXPECT_EQ(flow.kind, ControlFlow::Kind::Poll);
    EXPECT_TRUE(w[0].redraw);
    EXPECT_TRUE(w[1].redraw);
  }
}

TEST(RedrawPacingTest, NoWindowsWaitsForEventsOrTheOtherWindowsDeadline) {
  std::vector<PacedWindow> none;
  EXPECT_EQ(schedule_redraws(none, {kStart, false, false, std::nullopt}).kind, ControlFlow::Kind::Wait);
  // With no windows, only the deadline passed in for the other windows is left to wake at.
  const ControlFlow flow = schedule_redraws(none, {kStart, false, false, kStart + 40ms});
  EXPECT_EQ(flow.kind, ControlFlow::Kind::WaitUntil);
  EXPECT_EQ(flow.deadline, kStart + 40ms);
}

}  // namespace
}  // namespace tavio
