/*
 * Checks the pure mixing step and the device-format writers without any audio device. Each test
 * builds AudioTrackBuffers placed in media time and mixes them through mix_into with a
 * PlaybackClock that plays from kT at kAnchor. It then compares every output sample with the value
 * the clock position, rate, channel mapping and clamping should give. The last tests cover the
 * i16, u16 and f32 encodings, including not-a-number input, and the starting state of MixerState.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/mixer.h"
#include "audio/tests/test_support.h"

namespace audio {
namespace {

using test::kT;

using std::chrono::milliseconds;

// The instant at which the test clocks stand at media time kT; mix reads at this instant unless
// given another.
const SteadyInstant kAnchor{std::chrono::seconds(100)};

PlaybackClock playing(double rate = 1.0) { return test::playing_from(kT, kAnchor, 0, rate); }

AudioTrackBuffer buffer(double start, double rate, std::uint16_t channels, std::vector<float> samples) {
  AudioTrackBuffer b;
  b.start = start;
  b.rate = rate;
  b.channels = channels;
  b.samples = std::move(samples);
  return b;
}

std::vector<float> mix(std::size_t samples, std::uint16_t channels, double output_rate, const PlaybackClock& clock,
                       const std::vector<const AudioTrackBuffer*>& buffers, SteadyInstant at = kAnchor) {
  // Prefilled with 123 so that any sample the mixer leaves unwritten would show up: the tests
  // expect silence to be written as 0 too.
  std::vector<float> out(samples, 123.0f);
  mix_into(out, channels, output_rate, clock, buffers, at);
  return out;
}

TEST(Mixer, SoundOnlyAtNormalSpeed) {
  // Covers kT - 1 to kT + 3 (4000 frames at 1000 Hz), so all 32 output frames read at kT fall
  // inside it.
  const AudioTrackBuffer full = buffer(kT - 1, 1000, 1, std::vector<float>(4000, 0.5f));
  PlaybackClock paused = playing();
  paused.paused = true;
  // Sound is expected only at rate 1: a rate 1e-7 away still counts as 1, while 2e-6 away or not a
  // number plays silence.
  const struct {
    const char* what;
    PlaybackClock clock;
    bool sounds;
  } cases[] = {
      {"paused", paused, false},
      {"rate 0.5", playing(0.5), false},
      {"rate 2", playing(2.0), false},
      {"rate 1 + 2e-6", playing(1.0 + 2e-6), false},
      {"rate not a number", playing(std::nan("")), false},
      {"rate 1 + 1e-7", playing(1.0 + 1e-7), true},
      {"rate 1", playing(), true},
  };
  for (const auto& c : cases) {
    const auto out = mix(64, 2, 1000, c.clock, {&full});
    for (float s : out) ASSERT_EQ(s, c.sounds ? 0.5f : 0.0f) << c.what;
  }
}

TEST(Mixer, SilenceWithoutBuffersOrOutsideThem) {
  // Each buffer misses the playhead. The first starts 1 s after it, the second ends 0.1 s after kT
  // - 1, and the third has 1 sample for 2 channels, so frames() is 0.
  const AudioTrackBuffer later = buffer(kT + 1, 1000, 1, std::vector<float>(100, 0.5f));
  const AudioTrackBuffer earlier = buffer(kT - 1, 1000, 1, std::vector<float>(100, 0.5f));
  const AudioTrackBuffer empty = buffer(kT, 1000, 2, {0.5f});  // less than one frame
  for (const auto& buffers : {std::vector<const AudioTrackBuffer*>{}, {&later, &earlier, &empty}}) {
    for (float s : mix(32, 2, 1000, playing(), buffers)) ASSERT_EQ(s, 0.0f);
  }
}

TEST(Mixer, InterpolatesBetweenFramesAndHoldsTheLast) {
  // Two frames at 1000 Hz read at 4000 Hz from the buffer's start, 1 s after the anchor.
  const AudioTrackBuffer b = buffer(kT + 1, 1000, 1, {0.0f, 1.0f});
  // Reading at kAnchor + 1 s puts the playhead at kT + 1, the buffer's start. Each output sample
  // advances a quarter frame, so samples 0 to 4 ramp from 0 to 1. Samples 5 to 7 still lie before
  // end(), 2 ms, which is 8 output samples, and hold the last frame. Samples 8 and 9 are past the
  // end and silent.
  const auto out = mix(10, 1, 4000, playing(), {&b}, kAnchor + std::chrono::seconds(1));
  const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_NEAR(out[i], expected[i], 1e-3) << i;
}

TEST(Mixer, PlaysTheMomentMeasuredFromTheAnchor) {
  std::vector<float> ramp(1000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 1000.0f;
  const AudioTrackBuffer b = buffer(kT, 1000, 1, ramp);
  // 250 ms after the anchor the playhead is at frame 250 of the ramp, so the outputs read 0.250,
  // 0.251, 0.252 and 0.253.
  const auto out = mix(4, 1, 1000, playing(), {&b}, kAnchor + milliseconds(250));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(out[i], float(250 + i) / 1000.0f, 1e-4) << i;
}

TEST(Mixer, GroupsAddUpAndAreClamped) {
  const AudioTrackBuffer loud = buffer(kT - 1, 1000, 1, std::vector<float>(3000, 1.0f));
  const AudioTrackBuffer quiet = buffer(kT - 1, 1000, 1, std::vector<float>(3000, -0.25f));
  const AudioTrackBuffer low = buffer(kT - 1, 1000, 1, std::vector<float>(3000, -1.0f));
  // 1 + 1 = 2 is clamped to 1, -1 + -1 is clamped to -1, and 1 + (-0.25) = 0.75 passes unchanged.
  for (float s : mix(8, 2, 1000, playing(), {&loud, &loud})) ASSERT_EQ(s, 1.0f);
  for (float s : mix(8, 2, 1000, playing(), {&low, &low})) ASSERT_EQ(s, -1.0f);
  for (float s : mix(8, 2, 1000, playing(), {&loud, &quiet})) ASSERT_EQ(s, 0.75f);
}

TEST(Mixer, MapsChannels) {
  const AudioTrackBuffer mono = buffer(kT - 1, 1000, 1, std::vector<float>(3000, 0.5f));
  // A channel count of 0 reads as one channel, since channel_step() is at least 1.
  const AudioTrackBuffer none = buffer(kT - 1, 1000, 0, std::vector<float>(3000, 0.25f));
  std::vector<float> stereo_samples, three_samples;
  for (int i = 0; i < 3000; ++i) stereo_samples.insert(stereo_samples.end(), {0.1f, 0.2f});
  for (int i = 0; i < 3000; ++i) three_samples.insert(three_samples.end(), {0.1f, 0.2f, 0.3f});
  const AudioTrackBuffer stereo = buffer(kT - 1, 1000, 2, stereo_samples);
  const AudioTrackBuffer three = buffer(kT - 1, 1000, 3, three_samples);
  const struct {
    const char* what;
    const AudioTrackBuffer* source;
    std::uint16_t channels;
    std::size_t samples;
    std::vector<float> first;  // the first output samples
  } cases[] = {
      {"mono on every output channel", &mono, 4, 8, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
      {"no channels counts as mono", &none, 2, 4, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"stereo into one channel keeps the first", &stereo, 1, 3, {0.1f, 0.1f, 0.1f}},
      {"stereo into four leaves two silent", &stereo, 4, 8, {0.1f, 0.2f, 0.0f, 0.0f, 0.1f, 0.2f, 0.0f, 0.0f}},
      {"three channels into two drops the third", &three, 2, 4, {0.1f, 0.2f, 0.1f, 0.2f}},
      {"a trailing part of a frame is filled too", &stereo, 2, 5, {0.1f, 0.2f, 0.1f, 0.2f, 0.1f}},
  };
  for (const auto& c : cases) {
    const auto out = mix(c.samples, c.channels, 1000, playing(), {c.source});
    EXPECT_EQ(out, c.first) << c.what;
  }
  // No output channels: nothing to play.
  for (float s : mix(4, 0, 1000, playing(), {&mono})) EXPECT_EQ(s, 0.0f);
}

TEST(Mixer, WritesEveryDeviceFormat) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> mixed{1.0f, -1.0f, 0.5f, -0.5f, 0.0f, 1e-5f, -0.99999f, nan};
  // Not a number and values too small to reach one step both become 0. Full scale maps to 32767
  // and -32768.
  const std::vector<std::int16_t> i16{32767, -32768, 16384, -16384, 0, 0, -32767, 0};
  std::vector<std::uint8_t> device(mixed.size() * 4);

  write_output_i16(mixed, device.data());
  std::vector<std::int16_t> got16(mixed.size());
  std::memcpy(got16.data(), device.data(), got16.size() * 2);
  EXPECT_EQ(got16, i16);

  write_output_u16(mixed, device.data());
  std::vector<std::uint16_t> gotu(mixed.size());
  std::memcpy(gotu.data(), device.data(), gotu.size() * 2);
  // Unsigned 16-bit output is the signed value shifted up by 32768, so silence is 32768.
  for (std::size_t i = 0; i < mixed.size(); ++i) EXPECT_EQ(gotu[i], std::uint16_t(i16[i] + 32768)) << i;

  write_output_f32(mixed, device.data());
  std::vector<float> gotf(mixed.size());
  std::memcpy(gotf.data(), device.data(), gotf.size() * 4);
  for (std::size_t i = 0; i + 1 < mixed.size(); ++i) EXPECT_EQ(gotf[i], mixed[i]) << i;
  EXPECT_EQ(gotf.back(), 0.0f);  // not a number is written as silence
}

TEST(Mixer, ABufferOfNotANumberPlaysSilence) {
  // However the mix treats not-a-number input, each writer must turn it into silence: 0 for f32
  // and i16, and the midpoint 32768 for u16.
  const AudioTrackBuffer bad = buffer(kT - 1, 1000, 1, std::vector<float>(3000, std::nanf("")));
  const auto out = mix(4, 2, 1000, playing(), {&bad});
  std::vector<std::uint8_t> device(out.size() * 4);
  write_output_f32(out, device.data());
  std::vector<float> got(out.size());
  std::memcpy(got.data(), device.data(), device.size());
  for (float s : got) EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(sample_to_i16(out[0]), 0);
  EXPECT_EQ(sample_to_u16(out[0]), 32768);
}

TEST(Mixer, StateStartsPausedAtZero) {
  // A new state is paused at media time 0, at rate 1 and seek generation 0, anchored at the
  // instant it was given.
  const MixerState state(44100, 2, kAnchor);
  const PlaybackClock clock = state.clock();
  EXPECT_TRUE(clock.paused);
  EXPECT_EQ(clock.base, 0.0);
  EXPECT_EQ(clock.rate, 1.0);
  EXPECT_EQ(clock.seek_generation, 0u);
  EXPECT_EQ(clock.anchor, kAnchor);
  // The track list handed to set_tracks comes back unchanged from copy_tracks.
  TrackList tracks{std::make_shared<SharedTrackBuffer>(44100, 2)};
  MixerState changing(44100, 2, kAnchor);
  changing.set_tracks(tracks);
  TrackList copy;
  changing.copy_tracks(copy);
  EXPECT_EQ(copy, tracks);
}

}  // namespace
}  // namespace audio
