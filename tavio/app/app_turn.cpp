// The end of an event-loop turn: the minimised poll, the quit flag, the run length of a
// headless run with its capture, and the redraw schedule.

#include <limits>

#include "tavio/app/app.h"

namespace tavio {

void App::poll_minimised(Instant now) {
  // A headless run's windows are never minimised.
  if (headless_) return;
  for (auto& [id, window] : windows_) {
    // Each window is asked whether it is minimised at most once per kMinimisedPoll.
    if (now - window.minimised_checked_at < kMinimisedPoll) continue;
    window.minimised_checked_at = now;
    const bool minimised = window.window->is_minimized();
    // A change in either direction forces a repaint.
    if (minimised != window.minimised) window.needs_repaint = true;
    window.minimised = minimised;
  }
}

void App::about_to_wait(platform::EventLoop& loop) {
  Instant now = loop.now();
  poll_update_status();
  poll_minimised(now);

  if (quit_) {
    loop.exit();
    return;
  }

  // Once the run length is reached, a run without a capture ends. With a capture, a redraw is
  // requested on the main window, or on the lowest-id window if the main one is gone.
  if (run_seconds_ && seconds_since_start(now) >= *run_seconds_) {
    if (!capture_name_) {
      loop.exit();
      return;
    }
    WindowId target = 0;
    if (main_window_ && windows_.contains(*main_window_)) {
      target = *main_window_;
    } else if (!windows_.empty()) {
      target = windows_.begin()->first;
    }
    if (target != 0) {
      windows_.at(target).capture_requested = true;
      windows_.at(target).window->request_redraw();
    }
    // Raising the limit to the maximum keeps this branch from requesting the capture again.
    run_seconds_ = std::numeric_limits<double>::max();
    return;
  }

  // The time is read afresh after the polls above.
  now = loop.now();
  const double now_seconds = seconds_since_start(now);
  std::vector<PacedWindow> paced;
  paced.reserve(windows_.size());
  for (auto& [id, window] : windows_) {
    paced.push_back({window.minimised, window.occluded, window.surface_skipped, window.needs_repaint,
                     window.gui_repaint_at, window_refresh_hz(window, now_seconds), window.minimised_checked_at,
                     window.retry_redraw_at, window.next_frame_at});
  }
  const platform::ControlFlow flow = schedule_redraws(paced, {now, headless_, /*busy=*/false, std::nullopt});
  // paced was filled in the same map order, so index i matches each window.
  std::size_t i = 0;
  for (auto& [id, window] : windows_) {
    const PacedWindow& p = paced[i++];
    window.retry_redraw_at = p.retry_redraw_at;
    window.next_frame_at = p.next_frame_at;
    if (p.redraw) window.window->request_redraw();
  }
  loop.set_control_flow(flow);
}

}  // namespace tavio
