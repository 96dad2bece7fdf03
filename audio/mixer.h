#pragma once
// The state the device callback mixes from, the mix itself and the conversion of mixed
// samples into the device's sample format.
//
// Sound is made only at normal speed: while the clock is paused, or at any rate but 1, the
// device receives silence. Audio follows the clock and never drives it; a buffer that does not
// cover the moment being played contributes silence.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "audio/track_buffer.h"
#include "base/doorbell.h"
#include "present/playback/playback_clock.h"

namespace audio {

using present::PlaybackClock;
using present::SteadyInstant;
using TrackList = std::vector<std::shared_ptr<SharedTrackBuffer>>;

// Shared by the output, its device callback and every decode thread. The clock copy and the
// track list each have their own lock, held only for a copy.
class MixerState {
 public:
  // The clock copy starts paused at media time 0, rate 1, seek generation 0, anchored at `opened`.
  MixerState(double output_rate, std::uint16_t output_channels, SteadyInstant opened);

  const double output_rate;
  const std::uint16_t output_channels;

  // Rung by every new clock copy and by every request to stop a decode thread; the decode
  // threads sleep on it while the playhead stands.
  const std::shared_ptr<base::Doorbell> changes = std::make_shared<base::Doorbell>();

  PlaybackClock clock() const;
  // Replaces the clock copy and rings `changes`.
  void set_clock(const PlaybackClock& clock);

  // Replaces `into` with the current tracks (reusing its storage).
  void copy_tracks(TrackList& into) const;
  void set_tracks(TrackList tracks);

 private:
  mutable std::mutex clock_mutex_;
  PlaybackClock clock_;
  mutable std::mutex tracks_mutex_;
  TrackList tracks_;
};

// Mixes the buffers (their locks held by the caller) into `out`, interleaved with `channels`
// samples a frame, for the device buffer that starts playing at instant `at`. Output frame n
// plays media time clock.now(at) + n / output_rate. A mono buffer sounds on every output
// channel; otherwise buffer channel k goes to output channel k where both exist. Every frame is
// clamped to [-1, 1].
void mix_into(std::span<float> out, std::uint16_t channels, double output_rate, const PlaybackClock& clock,
              std::span<const AudioTrackBuffer* const> buffers, SteadyInstant at);

// Mixed samples in the device's formats. Not-a-number becomes 0 in every format; 16-bit values
// are the sample times 32768, clamped and truncated toward zero; unsigned ones are the signed
// value plus 32768. `device` holds as many samples as `mixed` (any alignment).
void write_output_f32(std::span<const float> mixed, std::uint8_t* device);
void write_output_i16(std::span<const float> mixed, std::uint8_t* device);
void write_output_u16(std::span<const float> mixed, std::uint8_t* device);

std::int16_t sample_to_i16(float sample);
std::uint16_t sample_to_u16(float sample);

}  // namespace audio
