#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "media-ffmpeg/pcm_convert.h"

namespace media {
namespace {

// A frame of planar float samples, every sample of channel c equal to value + c.
FramePtr planar_frame(int rate, int channels, int samples, float value) {
  FramePtr f(av_frame_alloc());
  f->format = AV_SAMPLE_FMT_FLTP;
  f->sample_rate = rate;
  f->nb_samples = samples;
  av_channel_layout_default(&f->ch_layout, channels);
  if (av_frame_get_buffer(f.get(), 0) < 0) throw std::runtime_error("no frame buffer");
  for (int c = 0; c < channels; ++c) {
    auto* s = reinterpret_cast<float*>(f->extended_data[c]);
    for (int i = 0; i < samples; ++i) s[i] = value + float(c);
  }
  return f;
}

TEST(UnconvertibleReason, NamesWhatIsMissing) {
  struct Case {
    const char* name;
    void (*damage)(AVFrame&);
    std::string reason;
  } cases[] = {
      {"whole", [](AVFrame&) {}, ""},
      {"no channels", [](AVFrame& f) { av_channel_layout_uninit(&f.ch_layout); }, "it has no channels"},
      {"no rate", [](AVFrame& f) { f.sample_rate = 0; }, "it has no sample rate"},
      {"no format", [](AVFrame& f) { f.format = AV_SAMPLE_FMT_NONE; }, "its sample format is unknown"},
      {"format out of range", [](AVFrame& f) { f.format = 1000; }, "its sample format is unknown"},
      {"second plane missing", [](AVFrame& f) { f.extended_data[1] = nullptr; }, "its planes are missing"},
      {"more samples than the planes hold", [](AVFrame& f) { f.nb_samples *= 4; },
       "its planes are shorter than its sample count"},
      // Packed samples of two channels in a buffer made for one planar channel.
      {"packed in a planar buffer", [](AVFrame& f) { f.format = AV_SAMPLE_FMT_FLT; f.linesize[0] = f.nb_samples * 4; },
       "its planes are shorter than its sample count"},
  };
  for (const auto& c : cases) {
    FramePtr f = planar_frame(48000, 2, 256, 0.1f);
    uint8_t* second = f->extended_data[1];
    c.damage(*f);
    EXPECT_EQ(unconvertible_reason(*f), c.reason) << c.name;
    f->extended_data[1] = second;  // so that the frame frees what it owns
  }
}

// The number of whole output frames in a byte block.
size_t frames_in(const std::vector<uint8_t>& bytes, const PcmFormat& format) {
  EXPECT_EQ(bytes.size() % format.bytes_per_frame(), 0u);
  return bytes.size() / format.bytes_per_frame();
}

TEST(PcmConverter, InputThatChangesMidWayKeepsEverySample) {
  // Each segment lasts about 0.1 s, its level higher than the one before (also once mixed down or
  // up to stereo): the output keeps the sum of the durations and each level in its place.
  struct Segment {
    int rate, channels;
  };
  const std::vector<std::vector<Segment>> streams{
      {{48000, 2}, {32000, 1}, {48000, 2}},
      {{22050, 1}, {44100, 6}},
      {{44100, 2}, {44100, 1}},  // only the layout changes
  };
  const PcmFormat format{48000, 2, SampleType::Float32};
  for (const auto& stream : streams) {
    PcmConverter converter(format);
    std::vector<uint8_t> out;
    double expected = 0;
    float value = 0.25f;
    for (const auto& s : stream) {
      // Delivered in four frames, as a decoder would.
      for (int i = 0; i < 4; ++i) {
        FramePtr f = planar_frame(s.rate, s.channels, s.rate / 40, value);
        ASSERT_TRUE(converter.convert(*f, out));
      }
      expected += 4.0 * (s.rate / 40) * 48000 / s.rate;
      value += 0.25f;
    }
    ASSERT_TRUE(converter.drain(out));
    const size_t total = frames_in(out, format);
    EXPECT_NEAR(double(total), expected, 1.0 * double(stream.size())) << stream.size() << " segments";
    std::vector<float> samples(total * 2);
    std::memcpy(samples.data(), out.data(), out.size());
    float previous = 0.1f;
    for (size_t k = 0; k < stream.size(); ++k) {
      const float level = samples[(4800 * k + 2400) * 2];
      EXPECT_GT(level, previous + 0.05f) << "segment " << k << " of " << stream.size();
      previous = level;
    }
  }
}

TEST(PcmConverter, ResetForgetsWhatWasHeld) {
  const PcmFormat format{48000, 1, SampleType::Int16};
  PcmConverter converter(format);
  std::vector<uint8_t> out;
  FramePtr f = planar_frame(44100, 2, 4410, 0.5f);
  ASSERT_TRUE(converter.convert(*f, out));
  converter.reset();
  std::vector<uint8_t> after;
  ASSERT_TRUE(converter.drain(after));
  EXPECT_TRUE(after.empty());
  ASSERT_TRUE(converter.convert(*f, after));
  ASSERT_TRUE(converter.drain(after));
  EXPECT_NEAR(double(frames_in(after, format)), 4800.0, 1.0);
}

}  // namespace
}  // namespace media
