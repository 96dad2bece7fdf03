#pragma once
// The body of one "audio-decode:" thread: each round reads the playhead from the mixer's clock
// copy and the group's offsets, repositions after seeks, jumps and offset changes, tops the
// window up to 0.6 s ahead of the playhead and trims it to 0.3 s behind. While the playhead
// moves a round follows every 5 ms; once it stands and the window is full the thread sleeps
// until the mixer's doorbell rings (a new clock copy or a stop), so a paused window costs nothing.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "audio/audio_source.h"
#include "audio/decoder.h"
#include "audio/mixer.h"
#include "base/doorbell.h"

namespace audio {

// The instant the playhead is measured at and the wait between rounds (until the doorbell rings
// past `seen` or `timeout` passes); tests drive both.
struct DecodeTiming {
  std::function<SteadyInstant()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(const base::Doorbell&, std::uint64_t seen, std::chrono::nanoseconds timeout)> wait =
      [](const base::Doorbell& bell, std::uint64_t seen, std::chrono::nanoseconds timeout) {
        bell.wait_past(seen, timeout);
      };
};

class DecodeLoop {
 public:
  DecodeLoop(const AudioSource& source, std::shared_ptr<SharedTrackBuffer> track,
             std::shared_ptr<const MixerState> mixer, OpenReader open);

  // One round with the playhead measured at `at`. True when the next is due soon: the playhead
  // moves, or the window does not yet reach as far ahead as it should.
  bool round(SteadyInstant at);
  // Rounds until `cancel` is set (whoever sets it rings the mixer's doorbell).
  void run(const std::atomic<bool>& cancel, const DecodeTiming& timing);

  const AudioDecoder& decoder() const { return decoder_; }

 private:
  present::SharedOffsets shared_offsets_;
  std::shared_ptr<SharedTrackBuffer> track_;
  std::shared_ptr<const MixerState> mixer_;
  AudioDecoder decoder_;
  // The first round always counts as a seek.
  std::uint64_t last_generation_ = std::numeric_limits<std::uint64_t>::max();
};

// A decode thread's whole body: names the thread "audio-decode:{name}" and runs the loop;
// whatever it throws is logged and ends the thread, leaving the group silent.
void run_decode_thread(const AudioSource& source, std::shared_ptr<SharedTrackBuffer> track,
                       std::shared_ptr<const MixerState> mixer, const std::atomic<bool>& cancel, OpenReader open,
                       const DecodeTiming& timing);

}  // namespace audio
