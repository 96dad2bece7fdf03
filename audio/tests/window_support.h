#pragma once
// A decoding window driven by hand: its own mixer state and clock, rounds run at instants
// the test chooses, and generated files whose every sample tells which frame it is.

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/decode_loop.h"
#include "audio/tests/test_support.h"
#include "media-ffmpeg/tests/fixtures.h"

namespace audio::test {

using std::chrono::milliseconds;

constexpr double kRate = 48000;

// Frame n of a ramp file holds tag + n / 2^20 in both channels (exact in 32-bit floats).
inline std::string ramp_wav(double tag, double seconds) {
  const std::string e = std::to_string(tag) + "+n/1048576";
  return media::test::ffmpeg_fixture(
      "wav", {"-f", "lavfi", "-i",
              "aevalsrc=exprs='" + e + "|" + e + "':s=48000:d=" + std::to_string(seconds), "-c:a", "pcm_f32le"});
}
inline float ramp_value(double tag, double frame) { return static_cast<float>(tag + frame / 1048576.0); }

inline present::AudioFilePlan file(const std::string& path, std::size_t asset, double start, double duration) {
  return present::AudioFilePlan{path, asset, start, duration};
}

class Window {
 public:
  Window(const std::vector<present::AudioFilePlan>& files, OpenReader open, present::SharedOffsets offsets = nullptr)
      : mixer(std::make_shared<MixerState>(kRate, 2, kOrigin)),
        track(std::make_shared<SharedTrackBuffer>(kRate, 2)),
        loop(AudioSource("group", files, offsets), track, mixer, std::move(open)) {}

  // A seek to `media_time`, then playing (or standing) from the current instant.
  void seek(double media_time, bool paused = false) {
    clock = playing_from(media_time, at, clock.seek_generation + 1);
    clock.paused = paused;
    mixer->set_clock(clock);
  }
  // Stops the playhead where it stands (not a seek).
  void pause() {
    clock.pause(at);
    mixer->set_clock(clock);
  }
  void round() { loop.round(at); }
  // Rounds every 5 ms of instants for `seconds`.
  void play_for(double seconds) {
    const int rounds = static_cast<int>(std::lround(seconds / 0.005));
    for (int i = 0; i < rounds; ++i) {
      at += milliseconds(5);
      round();
    }
  }
  double playhead() const { return clock.now(at); }

  AudioTrackBuffer buffer() const {
    std::lock_guard lock(track->mutex);
    return track->buffer;
  }
  // The first channel of the buffered frame nearest media time t; NaN outside the window.
  float sample_at(double t) const {
    const AudioTrackBuffer b = buffer();
    const double w = std::round((t - b.start) * b.rate);
    if (!(w >= 0 && w < double(b.frames()))) return std::nanf("");
    return b.samples[static_cast<std::size_t>(w) * b.channel_step()];
  }

  std::shared_ptr<MixerState> mixer;
  std::shared_ptr<SharedTrackBuffer> track;
  DecodeLoop loop;
  PlaybackClock clock;
  SteadyInstant at = kOrigin;
};

}  // namespace audio::test
