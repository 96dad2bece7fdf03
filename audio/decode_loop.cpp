#include "audio/decode_loop.h"

#include <cmath>
#include <exception>
#include <mutex>

#include "base/log.h"
#include "base/thread_failure.h"
#include "base/thread_name.h"

namespace audio {
namespace {

constexpr double kAhead = 0.6;        // seconds decoded ahead of the playhead
constexpr double kBehind = 0.3;       // seconds kept behind it
constexpr double kJumpAhead = 0.5;    // a playhead this far past the window's end restarts it
constexpr double kEarlyMargin = 0.001;
constexpr std::chrono::milliseconds kRoundPause{5};
// A standing playhead waits for the doorbell; this only bounds the harm of a ring that never comes
// (every change that matters rings it), so it is long: a paused window never wakes for it.
constexpr std::chrono::hours kStandingWait{1};

}  // namespace

DecodeLoop::DecodeLoop(const AudioSource& source, std::shared_ptr<SharedTrackBuffer> track,
                       std::shared_ptr<const MixerState> mixer, OpenReader open)
    : shared_offsets_(source.shared_offsets),
      track_(std::move(track)),
      mixer_(std::move(mixer)),
      decoder_(source.files, mixer_->output_rate, mixer_->output_channels, std::move(open)) {
  decoder_.set_applied_offsets(source.offsets);
}

bool DecodeLoop::round(SteadyInstant at) {
  const PlaybackClock clock = mixer_->clock();
  const double m = clock.now(at);
  // A playhead that is not a time gives nothing to decode until the clock changes.
  if (!std::isfinite(m)) return false;

  if (shared_offsets_) decoder_.apply_offsets(present::snapshot_offsets(shared_offsets_), *track_, m);

  if (clock.seek_generation != last_generation_) {
    if (decoder_.take_failure_and_clear_flags()) decoder_.seek_all(*track_, m);
    last_generation_ = clock.seek_generation;
  }

  bool restart = false;
  {
    std::lock_guard lock(track_->mutex);
    const AudioTrackBuffer& b = track_->buffer;
    restart = b.frames() < 1 || m + kEarlyMargin < b.start || m > b.end() + kJumpAhead;
  }
  if (restart) decoder_.restart_at(*track_, m);

  decoder_.decode_source(*track_, m + kAhead);
  decoder_.trim(*track_, m - kBehind);

  if (!clock.paused && clock.rate > 0) return true;
  std::lock_guard lock(track_->mutex);
  return track_->buffer.end() < m + kAhead;
}

void DecodeLoop::run(const std::atomic<bool>& cancel, const DecodeTiming& timing) {
  const base::Doorbell& bell = *mixer_->changes;
  while (!cancel.load()) {
    // Read before the round looks at the clock, so a change made during the round is not slept through.
    const std::uint64_t seen = bell.rings();
    const bool soon = round(timing.now());
    if (cancel.load()) return;
    timing.wait(bell, seen, soon ? std::chrono::nanoseconds(kRoundPause) : std::chrono::nanoseconds(kStandingWait));
  }
}

void run_decode_thread(const AudioSource& source, std::shared_ptr<SharedTrackBuffer> track,
                       std::shared_ptr<const MixerState> mixer, const std::atomic<bool>& cancel, OpenReader open,
                       const DecodeTiming& timing) {
  const std::string name = "audio-decode:" + source.name;
  try {
    base::name_current_thread(name);
    DecodeLoop loop(source, std::move(track), std::move(mixer), std::move(open));
    loop.run(cancel, timing);
  } catch (const std::exception& e) {
    base::log("audio", "{} stopped: {}; that group stays silent", name, e.what());
    base::report_thread_failure(name, e.what());
  } catch (...) {
    base::log("audio", "{} stopped; that group stays silent", name);
    base::report_thread_failure(name, "unknown failure");
  }
}

}  // namespace audio
