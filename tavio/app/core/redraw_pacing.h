#pragma once
// When each document window is redrawn and how long the event loop may sleep. A visible
// window is redrawn only when it must be (a repaint is due, playback or a seek is moving, or
// its GUI asked for a repaint that has come), at most once per refresh period of its
// monitor; the loop still wakes at least every 250 ms so that background replies are
// picked up. Minimised windows are never drawn, covered ones are retried every 16 ms, and a
// headless run draws every window in every turn without sleeping.

#include <chrono>
#include <optional>
#include <span>

#include "tavio/platform/event_loop.h"

namespace tavio {

using platform::Instant;

inline constexpr std::chrono::milliseconds kIdleWake{250};
inline constexpr std::chrono::milliseconds kMinimisedPoll{250};
inline constexpr std::chrono::milliseconds kCoveredRetry{16};

// What pacing reads and moves of one window.
struct PacedWindow {
  bool minimised = false;
  bool occluded = false;
  bool surface_skipped = false;
  bool needs_repaint = true;
  std::optional<Instant> gui_repaint_at;
  // The monitor's refresh rate, when it reports one.
  std::optional<double> refresh_hz;
  Instant minimised_checked_at{};
  Instant retry_redraw_at{};
  Instant next_frame_at{};
  // Out: this turn asks for a redraw of the window.
  bool redraw = false;
};

// The rate a busy window is drawn at: the monitor's rate (120 Hz when it reports none),
// kept within 10 to 500 Hz.
double paced_rate_hz(std::optional<double> refresh_hz);
std::chrono::nanoseconds paced_period(std::optional<double> refresh_hz);

struct PacingTurn {
  Instant now{};
  bool headless = false;
  // Playback is running or a seek is still settling.
  bool busy = false;
  // The earliest wake-up the other windows (settings, media windows) need, if any.
  std::optional<Instant> wake_at;
};

// Decides this turn's redraws (each window's `redraw`), moves the windows' instants and
// returns the control flow of the coming wait.
platform::ControlFlow schedule_redraws(std::span<PacedWindow> windows, const PacingTurn& turn);

}  // namespace tavio
