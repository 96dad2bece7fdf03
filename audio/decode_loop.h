#pragma once
// The body of one "audio-decode:" thread: every 5 ms it reads the playhead from the mixer's
// clock copy and the group's offsets, repositions after seeks, jumps and offset changes, tops
// the window up to 0.6 s ahead of the playhead and trims it to 0.3 s behind.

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

namespace audio {

// The instant the playhead is measured at and the pause between rounds; tests drive both.
struct DecodeTiming {
  std::function<SteadyInstant()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::nanoseconds)> sleep = [](std::chrono::nanoseconds d) {
    std::this_thread::sleep_for(d);
  };
};

class DecodeLoop {
 public:
  DecodeLoop(const AudioSource& source, std::shared_ptr<SharedTrackBuffer> track,
             std::shared_ptr<const MixerState> mixer, OpenReader open);

  // One round with the playhead measured at `at`.
  void round(SteadyInstant at);
  // Rounds until `cancel` is set.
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
