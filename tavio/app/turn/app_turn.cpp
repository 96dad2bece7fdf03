// One event-loop turn after the window events, in its fixed order: the inputs that are not
// window events, the workers' replies, the queued actions, a quit signal and the quit flag, the
// run length of a headless run with its capture, the decoded frames due, and the redraw schedule.

#include <limits>
#include <optional>

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/chrome/control_report.h"
#include "tavio/app/turn/execute_action.h"
#include "tavio/app/core/derived_metrics.h"
#include "tavio/app/commands/disk_change_prompt.h"
#include "tavio/app/core/document_install.h"
#include "tavio/app/core/frame_pump.h"
#include "tavio/app/media_window/media_windows.h"
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/core/turn_inputs.h"
#include "tavio/app/turn/worker_replies.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/quit_signals.h"

namespace tavio {
namespace {

// Step 7: the minimised state of every window, asked at most every 250 ms per window.
void poll_minimised(App& app, Instant now) {
  // A headless run's windows are never minimised.
  if (app.headless) return;
  for (auto& [id, window] : app.windows) {
    if (now - window.minimised_checked_at < kMinimisedPoll) continue;
    window.minimised_checked_at = now;
    const bool minimised = window.window->is_minimized();
    if (minimised != window.minimised) window.needs_repaint = true;
    window.minimised = minimised;
  }
}

// A run's report and capture are of the document it was given: the run length waits while a
// load is still in flight, for at most kLoadGrace beyond it.
constexpr double kLoadGrace = 30.0;

bool run_length_reached(const App& app, Instant now) {
  if (!app.run_seconds) return false;
  const double elapsed = app.seconds_since_start(now);
  return elapsed >= *app.run_seconds && (!app.loader || elapsed >= *app.run_seconds + kLoadGrace);
}

// Step 15: the run length has passed. Without a capture the loop ends; with one the main
// window (else any window) is drawn once more and captured, and the capture ends the run.
void end_run_length(App& app, platform::EventLoop& loop) {
  if (!app.capture_name) {
    loop.exit();
    return;
  }
  WindowId target = 0;
  if (app.main_window && app.windows.contains(*app.main_window)) {
    target = *app.main_window;
  } else if (!app.windows.empty()) {
    target = app.windows.begin()->first;
  }
  if (target != 0) {
    app.windows.at(target).capture_requested = true;
    app.windows.at(target).window->request_redraw();
  }
  app.run_seconds = std::numeric_limits<double>::max();
}

// SIGTERM, SIGINT or SIGHUP end the run as Quit does, without asking: unsaved changes of the
// document are dropped, the windows are remembered, and the end of the run stops the workers
// and removes the temporary folders.
void quit_on_signal(App& app) {
  const std::optional<int> signal = platform::take_quit_signal();
  if (!signal) return;
  base::log("tavio", "{}: quitting without asking (unsaved changes are not saved)", platform::signal_name(*signal));
  snapshot_open_windows(app);
  app.quit = true;
}

// The loop also wakes for the earliest repaint a media window waits for.
platform::ControlFlow with_media_window_deadline(platform::ControlFlow flow, std::optional<Instant> deadline) {
  if (!deadline) return flow;
  switch (flow.kind) {
    case platform::ControlFlow::Kind::Poll: return flow;
    case platform::ControlFlow::Kind::Wait: return platform::ControlFlow::wait_until(*deadline);
    case platform::ControlFlow::Kind::WaitUntil:
      return platform::ControlFlow::wait_until(std::min(flow.deadline, *deadline));
  }
  return flow;
}

// Step 17: the windows due for a redraw get one, and the loop sleeps until the next is due.
void schedule_window_redraws(App& app, platform::EventLoop& loop) {
  const Instant now = loop.now();
  const double now_seconds = app.seconds_since_start(now);
  std::vector<PacedWindow> paced;
  paced.reserve(app.windows.size());
  for (auto& [id, window] : app.windows) {
    paced.push_back({window.minimised, window.occluded, window.surface_skipped, window.needs_repaint,
                     window.gui_repaint_at, window_refresh_hz(window, now_seconds), window.minimised_checked_at,
                     window.retry_redraw_at, window.next_frame_at});
  }
  const bool animating = app.document && !app.document->clock.paused;
  const bool busy = playback_settling(app, now) || animating;
  const platform::ControlFlow flow = schedule_redraws(paced, {now, app.headless, busy, std::nullopt});
  std::size_t i = 0;
  for (auto& [id, window] : app.windows) {
    const PacedWindow& p = paced[i++];
    window.retry_redraw_at = p.retry_redraw_at;
    window.next_frame_at = p.next_frame_at;
    if (p.redraw) window.window->request_redraw();
  }
  loop.set_control_flow(with_media_window_deadline(flow, request_media_window_redraws(app, now)));
}

}  // namespace

void App::about_to_wait(platform::EventLoop& loop) {
  poll_update_status();
  if (dialogs) show_finished_update_check(*dialogs);
  take_menu_clicks(*this);                        // 1
  take_forwarded_documents(*this);                // 2
  const bool loading = take_loader_reply(*this);  // 3
  if (!loading) service_document_watch(*this, [&loop] { return loop.now(); });  // 4
  take_media_scan_result(*this);        // 5
  take_workers_done(*this);             // 6
  poll_minimised(*this, loop.now());    // 7
  sync_playback_sessions(*this);        // groups of windows minimised or restored
  poll_export_queue(*this);             // 8
  keep_awake_for_exports(*this);        // 9
  take_photo_export_reply(*this);       // 10
  run_pending_actions(*this, loop);     // 11
  refresh_derived_metrics(*this);       // 12
  quit_on_signal(*this);
  if (quit) {                           // 13
    loop.exit();
    return;
  }
  queue_scrub_test_seek(*this, loop.now());  // 14
  if (run_length_reached(*this, loop.now())) {  // 15
    end_run_length(*this, loop);
    return;
  }
  pump_frames(*this);                    // 16
  schedule_window_redraws(*this, loop);  // 17
  request_settings_redraw(*this);
  write_control_report(*this);
}

}  // namespace tavio
