/*
 * Holds the clock copy and the track list that the device callback and the decode threads share,
 * each behind its own mutex, and turns the buffers into device samples. mix_into sums each
 * buffer's linearly interpolated value at every output frame's media time and clamps the sum. The
 * write functions then convert those floats into the device's format.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio {

MixerState::MixerState(double rate, std::uint16_t channels, SteadyInstant opened)
    : output_rate(rate), output_channels(channels) {
  clock_.anchor = opened;
}

PlaybackClock MixerState::clock() const {
  std::lock_guard lock(clock_mutex_);
  return clock_;
}

void MixerState::set_clock(const PlaybackClock& clock) {
  {
    std::lock_guard lock(clock_mutex_);
    clock_ = clock;
  }
  // Rung after the copy is replaced and the lock released, so a woken decode thread reads the new
  // clock.
  changes->ring();
}

void MixerState::copy_tracks(TrackList& into) const {
  std::lock_guard lock(tracks_mutex_);
  into = tracks_;
}

void MixerState::set_tracks(TrackList tracks) {
  std::lock_guard lock(tracks_mutex_);
  tracks_.swap(tracks);  // the old list goes with the parameter, after the lock is released
}

namespace {

// Adds one buffer's value at media time t into an output frame of `count` samples.
void add_buffer(const AudioTrackBuffer& b, double t, float* frame, std::size_t count) {
  const std::size_t frames = b.frames();
  if (frames == 0) return;
  // Position in buffer frames, split into index and fraction: start 10, rate 48000 and t 10.5 give
  // i 24000 and f 0.5.
  const double w = (t - b.start) * b.rate;
  if (!(w >= 0.0 && w < static_cast<double>(frames))) return;  // also skips a position that is not a number
  const auto i = static_cast<std::size_t>(w);
  const auto f = static_cast<float>(w - static_cast<double>(i));
  const std::size_t step = b.channel_step();
  const float* here = b.samples.data() + i * step;
  // The last buffered frame is held rather than interpolated towards nothing.
  const float* next = i + 1 < frames ? here + step : nullptr;
  // Linear interpolation between this frame and the next.
  const auto value = [&](std::size_t k) { return next ? here[k] + (next[k] - here[k]) * f : here[k]; };
  if (b.channels <= 1) {
    const float v = value(0);
    for (std::size_t k = 0; k < count; ++k) frame[k] += v;
  } else {
    // Buffer channels beyond the output's are dropped; output channels with no buffer channel get
    // nothing added.
    const std::size_t shared = std::min<std::size_t>(count, b.channels);
    for (std::size_t k = 0; k < shared; ++k) frame[k] += value(k);
  }
}

}  // namespace

void mix_into(std::span<float> out, std::uint16_t channels, double output_rate, const PlaybackClock& clock,
              std::span<const AudioTrackBuffer* const> buffers, SteadyInstant at) {
  // Zero first, so that every early return plays silence.
  std::fill(out.begin(), out.end(), 0.0f);
  if (clock.paused || channels == 0) return;
  // Written so that a rate that is not a number is silent too.
  if (!(std::fabs(clock.rate - 1.0) <= 1e-6)) return;
  const double head = clock.now(at);
  std::size_t n = 0;
  for (std::size_t first = 0; first < out.size(); first += channels, ++n) {
    // A trailing partial frame gets only the samples that fit.
    const std::size_t count = std::min<std::size_t>(channels, out.size() - first);
    float* frame = out.data() + first;
    const double t = head + static_cast<double>(n) / output_rate;
    for (const AudioTrackBuffer* buffer : buffers) add_buffer(*buffer, t, frame, count);
    // Clamped only after all buffers are summed.
    for (std::size_t k = 0; k < count; ++k) frame[k] = std::clamp(frame[k], -1.0f, 1.0f);
  }
}

std::int16_t sample_to_i16(float sample) {
  if (std::isnan(sample)) return 0;
  // 0.5 gives 16384, 1.0 gives 32768 clamped to 32767, and -1.0 gives -32768.
  const float scaled = std::clamp(sample * 32768.0f, -32768.0f, 32767.0f);
  return static_cast<std::int16_t>(scaled);  // truncates toward zero
}

std::uint16_t sample_to_u16(float sample) {
  // Shifts the signed range up: 0 becomes 32768 and -1.0 becomes 0.
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(sample_to_i16(sample)) + 32768);
}

namespace {

template <class T, class Convert>
void write_samples(std::span<const float> mixed, std::uint8_t* device, Convert convert) {
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    const T value = convert(mixed[i]);
    // memcpy stores each value without needing `device` to be aligned for T.
    std::memcpy(device + i * sizeof(T), &value, sizeof(T));
  }
}

}  // namespace

void write_output_f32(std::span<const float> mixed, std::uint8_t* device) {
  write_samples<float>(mixed, device, [](float s) { return std::isnan(s) ? 0.0f : s; });
}

void write_output_i16(std::span<const float> mixed, std::uint8_t* device) {
  write_samples<std::int16_t>(mixed, device, sample_to_i16);
}

void write_output_u16(std::span<const float> mixed, std::uint8_t* device) {
  write_samples<std::uint16_t>(mixed, device, sample_to_u16);
}

}  // namespace audio
