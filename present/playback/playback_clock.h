#pragma once
// The one clock a document plays by. It is never ticked: it keeps where the playhead stood at
// an anchor instant and how fast it moves, so the playhead can be read at any instant from any
// copy. The seek generation counts the seeks made on the document; decoded frames and audio
// repositions are tied to it.

#include <chrono>
#include <cstdint>
#include <optional>

namespace present {

using SteadyInstant = std::chrono::steady_clock::time_point;

struct PlaybackClock {
  SteadyInstant anchor{};      // the instant at which `base` was the playhead
  double base = 0.0;           // media time at `anchor`, absolute UTC epoch seconds
  double rate = 1.0;           // media seconds per wall-clock second while playing; never negative
  bool paused = true;          // the playhead stands still at `base`
  std::uint64_t seek_generation = 0;

  // The playhead at `at`: `base` while paused, else base + rate x (at - anchor).
  double now(SteadyInstant at) const;
  double now() const { return now(std::chrono::steady_clock::now()); }

  // Freezes the playhead where it stands; nothing when already paused.
  void pause(SteadyInstant at);
  void pause() { pause(std::chrono::steady_clock::now()); }

  // Continues from where the playhead stood; nothing when already playing.
  void play(SteadyInstant at);
  void play() { play(std::chrono::steady_clock::now()); }

  // Re-anchors at `at` with the old rate, then takes `r` (negative or not a number gives 0).
  void set_rate(double r, SteadyInstant at);
  void set_rate(double r) { set_rate(r, std::chrono::steady_clock::now()); }
};

// A media time put on the decoders' 1/90000-second grid: rounded to the nearest tick (halves
// away from zero), saturating at the 64-bit limits; not a number gives 0.
double snap_to_seek_grid(double seconds);

// Where a seek to `t` lands: clamped to the data span [lo, hi], then put on the seek grid.
// Not a number lands nowhere: such a seek changes nothing (the grid would make it 1970).
std::optional<double> seek_destination(double t, double lo, double hi);

}  // namespace present
