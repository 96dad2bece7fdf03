/*
 * Decides, window by window, whether this turn redraws it, and the earliest instant any window
 * needs the loop awake again; `fold` keeps that minimum, starting from the other windows' wake-up.
 * Any headless draw makes the loop poll, and no wake-up at all makes it wait for events.
 */
#include "tavio/app/core/redraw_pacing.h"

#include <algorithm>
#include <cmath>

namespace tavio {
namespace {

void fold(std::optional<Instant>& wake, Instant at) { wake = wake ? std::min(*wake, at) : at; }

}  // namespace

double paced_rate_hz(std::optional<double> refresh_hz) {
  // A reported rate that is infinite or not a number counts as missing; e.g. 60 Hz gives a period
  // of 16,666,667 ns, and 1000 Hz is clamped to 500 Hz (2 ms).
  const double rate = refresh_hz && std::isfinite(*refresh_hz) ? *refresh_hz : 120.0;
  return std::clamp(rate, 10.0, 500.0);
}

std::chrono::nanoseconds paced_period(std::optional<double> refresh_hz) {
  return std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(1e9 / paced_rate_hz(refresh_hz))));
}

platform::ControlFlow schedule_redraws(std::span<PacedWindow> windows, const PacingTurn& turn) {
  std::optional<Instant> wake = turn.wake_at;
  bool drew_headless = false;
  const Instant now = turn.now;
  for (PacedWindow& w : windows) {
    w.redraw = false;
    if (w.minimised) {
      fold(wake, w.minimised_checked_at + kMinimisedPoll);
    } else if (w.occluded || w.surface_skipped) {
      if (now >= w.retry_redraw_at) {
        w.retry_redraw_at = now + kCoveredRetry;
        w.redraw = true;
      }
      fold(wake, w.retry_redraw_at);
    } else if (turn.headless) {
      w.redraw = true;
      drew_headless = true;
    } else {
      const bool gui_due = w.gui_repaint_at && now >= *w.gui_repaint_at;
      if (w.needs_repaint || turn.busy || gui_due) {
        // The period counts from this turn, not from the last due instant, so a late turn does not
        // cause a burst of catch-up redraws.
        if (now >= w.next_frame_at) {
          w.next_frame_at = now + paced_period(w.refresh_hz);
          w.redraw = true;
        }
        fold(wake, w.next_frame_at);
      } else {
        // An idle window sleeps until its GUI's repaint instant or 250 ms from now, whichever
        // comes first.
        fold(wake, w.gui_repaint_at ? std::min(*w.gui_repaint_at, now + kIdleWake) : now + kIdleWake);
      }
    }
  }
  if (drew_headless) return platform::ControlFlow::poll();
  if (!wake) return platform::ControlFlow::wait();
  return platform::ControlFlow::wait_until(*wake);
}

}  // namespace tavio
