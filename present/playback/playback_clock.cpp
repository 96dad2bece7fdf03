/*
 * Reads and moves the document's playhead from a base time, an anchor instant and a rate, and puts
 * seek targets on the 90 kHz grid. pause and set_rate fold the elapsed time into base before they
 * change state, so the playhead does not jump at the change.
 */
#include "present/playback/playback_clock.h"

#include <cmath>
#include <limits>

#include "present/clamp.h"

namespace present {

double PlaybackClock::now(SteadyInstant at) const {
  if (paused) return base;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(at - anchor).count();
  // Whole seconds and the nanosecond remainder are converted apart, so a long elapsed time keeps
  // its sub-second precision as a double.
  const auto whole = elapsed / 1'000'000'000;
  const auto nanos = elapsed % 1'000'000'000;
  return base + rate * (static_cast<double>(whole) + static_cast<double>(nanos) / 1e9);
}

void PlaybackClock::pause(SteadyInstant at) {
  if (paused) return;
  base = now(at);
  paused = true;
}

void PlaybackClock::play(SteadyInstant at) {
  if (!paused) return;
  // Only the anchor moves: base already holds the time frozen by pause.
  anchor = at;
  paused = false;
}

void PlaybackClock::set_rate(double r, SteadyInstant at) {
  base = now(at);
  anchor = at;
  rate = r > 0.0 ? r : 0.0;
}

double snap_to_seek_grid(double seconds) {
  const double ticks = std::round(seconds * 90000.0);
  // The tick count is compared against 2^63 as a double before the cast, because converting an
  // out-of-range double to an integer is undefined in C++.
  constexpr double kMax = 9223372036854775807.0;
  std::int64_t n = 0;
  if (std::isnan(ticks)) {
    n = 0;
  } else if (ticks >= kMax) {
    n = std::numeric_limits<std::int64_t>::max();
  } else if (ticks <= -kMax) {
    n = std::numeric_limits<std::int64_t>::min();
  } else {
    n = static_cast<std::int64_t>(ticks);
  }
  return static_cast<double>(n) / 90000.0;
}

std::optional<double> seek_destination(double t, double lo, double hi) {
  if (std::isnan(t)) return std::nullopt;
  return snap_to_seek_grid(clamp_between(t, lo, hi));
}

}  // namespace present
