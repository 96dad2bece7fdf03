#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "fixtures.h"
#include "media-ffmpeg/audio_reader.h"

namespace media {
namespace {

using test::ffmpeg_fixture;

constexpr double kClicks[] = {0.25, 0.5, 1.0, 1.5};

// Two seconds of silence with single-sample clicks at kClicks, at the rate given.
std::vector<std::string> click_source(int rate) {
  std::string expr = "0.9*(";
  for (double c : kClicks) expr += "eq(n\\," + std::to_string(int(std::lround(c * rate))) + ")+";
  expr.back() = ')';
  return {"-f", "lavfi", "-i", "aevalsrc=exprs='" + expr + "':s=" + std::to_string(rate) + ":d=2", "-ac", "2"};
}

std::string clicks(const std::string& ext, const std::vector<std::string>& codec, int rate = 48000) {
  auto args = click_source(rate);
  args.insert(args.end(), codec.begin(), codec.end());
  return ffmpeg_fixture(ext, args);
}

std::string wav48() { return clicks("wav", {"-c:a", "pcm_s16le"}); }

// Every sample of the first channel, from the reader's position to the end.
std::vector<float> read_all(MfAudioReader& reader) {
  std::vector<float> samples;
  for (;;) {
    auto chunk = reader.next_chunk();
    if (!chunk) {
      ADD_FAILURE() << chunk.error().display();
      break;
    }
    if (!*chunk) break;
    const auto& bytes = **chunk;
    EXPECT_EQ(bytes.size() % reader.format().bytes_per_frame(), 0u);
    for (size_t i = 0; i + reader.format().bytes_per_frame() <= bytes.size(); i += reader.format().bytes_per_frame()) {
      float v;
      std::memcpy(&v, bytes.data() + i, 4);
      samples.push_back(v);
    }
  }
  return samples;
}

std::unique_ptr<MfAudioReader> open(const std::string& path, double start, PcmFormat format = {}) {
  auto reader = open_audio_reader(path, format, start);
  if (!reader) throw std::runtime_error(reader.error().display());
  if (!*reader) throw std::runtime_error("no audio in " + path);
  return std::move(*reader);
}

// The index of the loudest sample within 200 samples of expected.
long peak_near(const std::vector<float>& s, long expected) {
  long best = -1;
  float best_value = 0;
  for (long i = std::max(0L, expected - 200); i < std::min(long(s.size()), expected + 200); ++i) {
    if (std::fabs(s[size_t(i)]) > best_value) {
      best_value = std::fabs(s[size_t(i)]);
      best = i;
    }
  }
  return best;
}

void expect_clicks(const std::vector<float>& s, double start, const std::string& what) {
  int checked = 0;
  for (double c : kClicks) {
    if (c < start) continue;
    const long expected = std::lround((c - start) * 48000);
    EXPECT_NEAR(peak_near(s, expected), expected, 1) << what << " click at " << c;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(AlignmentOffset, RoundsToTheNearestFrame) {
  struct Case {
    int64_t target, start;
    uint32_t rate;
    int64_t offset;
  } cases[] = {
      {20'000'000, 19'800'000, 48000, 960},   // chunk starts 20 ms early: drop 960 frames
      {5'000'000, 5'100'000, 48000, -480},    // chunk starts 10 ms late: 480 frames of silence
      {5'000'000, 5'000'000, 48000, 0},
      {15'000'000, 10'000'000, 1, 1},         // half a frame rounds up
      {5'000'000, 10'000'000, 1, 0},          // minus half a frame rounds up too
      {4'999'999, 10'000'000, 1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(alignment_offset(c.target, c.start, c.rate), c.offset) << c.target;
}

TEST(AudioReader, ClicksLandWhereTheyWerePut) {
  struct Case {
    std::string name;
    std::string path;
  } cases[] = {
      {"wav", wav48()},
      {"wav at 44100 Hz, resampled", clicks("wav", {"-c:a", "pcm_s16le"}, 44100)},
      {"aac in mp4", clicks("m4a", {"-c:a", "aac", "-b:a", "192k"})},
      {"mp3", clicks("mp3", {"-c:a", "libmp3lame", "-b:a", "192k"})},
  };
  for (const auto& c : cases) {
    for (double start : {0.0, 0.3, 0.9, 1.2}) {
      auto reader = open(c.path, start);
      expect_clicks(read_all(*reader), start, c.name + " from " + std::to_string(start));
    }
  }
}

TEST(AudioReader, SeekRepositionsExactly) {
  auto reader = open(wav48(), 0.0);
  ASSERT_TRUE(reader->next_chunk());
  for (double target : {0.7, 0.1, 1.3}) {
    ASSERT_TRUE(reader->seek(target));
    expect_clicks(read_all(*reader), target, "seek to " + std::to_string(target));
  }
}

TEST(AudioReader, WholeFileAndEnd) {
  auto reader = open(wav48(), 0.5);
  EXPECT_EQ(read_all(*reader).size(), 72000u);
  auto after = reader->next_chunk();
  ASSERT_TRUE(after);
  EXPECT_FALSE(*after);
  ASSERT_TRUE(reader->seek(-3.0));  // a negative time counts as 0
  EXPECT_EQ(read_all(*reader).size(), 96000u);
  ASSERT_TRUE(reader->seek(10.0));  // past the end: nothing more
  EXPECT_TRUE(read_all(*reader).empty());
}

TEST(AudioReader, NegativeStartCountsAsZero) {
  auto reader = open(wav48(), -1.0);
  const auto s = read_all(*reader);
  EXPECT_EQ(s.size(), 96000u);
  expect_clicks(s, 0.0, "negative start");
}

TEST(AudioReader, SilenceComesBeforeLateAudio) {
  // The audio track starts 0.5 s into the file.
  auto args = click_source(48000);
  args.insert(args.begin(), {"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=10:duration=2.5", "-itsoffset", "0.5"});
  args.insert(args.end(), {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "pcm_s16le"});
  auto reader = open(ffmpeg_fixture("mkv", args), 0.25);
  const auto s = read_all(*reader);
  ASSERT_GT(s.size(), 12000u);
  for (size_t i = 0; i < 12000; ++i) ASSERT_EQ(s[i], 0.0f) << i;
  // The click 0.25 s into the audio sits 0.75 s into the file.
  EXPECT_NEAR(peak_near(s, 24000), 24000, 1);
}

TEST(AudioReader, IntegerMonoOutput) {
  auto reader = open(wav48(), 0.0, PcmFormat{22050, 1, SampleType::Int16});
  EXPECT_EQ(reader->format().bytes_per_frame(), 2u);
  std::vector<int16_t> s;
  for (;;) {
    auto chunk = reader->next_chunk();
    ASSERT_TRUE(chunk);
    if (!*chunk) break;
    const size_t n = (*chunk)->size() / 2;
    const size_t at = s.size();
    s.resize(at + n);
    std::memcpy(s.data() + at, (*chunk)->data(), n * 2);
  }
  EXPECT_NEAR(double(s.size()), 44100.0, 1.0);
  const long click = std::lround(0.5 * 22050);
  int16_t loudest = 0;
  for (long i = click - 5; i <= click + 5; ++i) loudest = std::max<int16_t>(loudest, int16_t(std::abs(s[size_t(i)])));
  EXPECT_GT(loudest, 5000);
}

TEST(AudioReader, VideoWithoutAudioGivesNoReader) {
  const std::string path = ffmpeg_fixture(
      "mp4", {"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=10:duration=0.5", "-c:v", "libx264", "-preset", "ultrafast"});
  auto reader = open_audio_reader(path, PcmFormat{}, 0.0);
  ASSERT_TRUE(reader) << reader.error().display();
  EXPECT_EQ(*reader, nullptr);
}

TEST(AudioReader, Refusals) {
  const std::string missing = test::scratch_dir() + "/missing.wav";
  struct Case {
    PcmFormat format;
    std::string message;
  } cases[] = {
      // An unusable format is refused before the file is opened.
      {{0, 2, SampleType::Float32}, "audio decode: 0 Hz / 2 channel(s) is not a usable PCM format"},
      {{48000, 0, SampleType::Int16}, "audio decode: 48000 Hz / 0 channel(s) is not a usable PCM format"},
  };
  for (const auto& c : cases) {
    auto reader = open_audio_reader(missing, c.format, 0.0);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().display(), c.message);
  }
  auto reader = open_audio_reader(missing, PcmFormat{}, 0.0);
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().message.rfind("cannot open " + missing + " for audio: ", 0), 0u) << reader.error().message;
  EXPECT_TRUE(reader.error().status.has_value());
}

// An MPEG-TS file of MP2 audio: a tone of the frequency given, one second long.
std::string mp2_tone(int rate, int channels, int frequency) {
  return ffmpeg_fixture("ts", {"-f", "lavfi", "-i", fmt::format("sine=f={}:r={}:d=1", frequency, rate), "-ac",
                               std::to_string(channels), "-c:a", "mp2", "-f", "mpegts"});
}

// Zero crossings per second of the first channel over 0.2 s centred on the time given.
double crossings_per_second(const std::vector<float>& s, double at, uint32_t rate) {
  const long from = std::lround((at - 0.1) * rate), to = std::lround((at + 0.1) * rate);
  int crossings = 0;
  for (long i = std::max(from, 1L); i < std::min(to, long(s.size())); ++i) {
    if ((s[size_t(i) - 1] < 0) != (s[size_t(i)] < 0)) ++crossings;
  }
  return crossings / 0.2;
}

TEST(AudioReader, FormatChangesMidStreamKeepTheWholeSound) {
  // Joined streams that change rate and channel count where they meet, both ways; each part
  // is a tone of its own, so that the second one is found where it belongs.
  const std::string high = mp2_tone(48000, 2, 440), low = mp2_tone(32000, 1, 1000);
  struct Case {
    std::string name;
    std::string first, second;
    int first_tone, second_tone;
  } cases[] = {
      {"down", high, low, 440, 1000},
      {"up", low, high, 1000, 440},
  };
  for (const auto& c : cases) {
    const std::string joined = test::joined_fixture(c.name + ".ts", {c.first, c.second});
    for (PcmFormat format : {PcmFormat{48000, 2, SampleType::Float32}, PcmFormat{44100, 1, SampleType::Int16}}) {
      const std::string what = fmt::format("{} at {} Hz", c.name, format.sample_rate);
      // Each part on its own, then both joined: the joined one gives their sum, within a
      // packet (1152 samples at the lower rate).
      size_t parts = 0;
      for (const auto& part : {c.first, c.second}) parts += read_all(*open(part, 0.0, format)).size();
      const auto samples = read_all(*open(joined, 0.0, format));
      EXPECT_NEAR(double(samples.size()), double(parts), 1152.0 * format.sample_rate / 32000) << what;
      if (format.sample_type != SampleType::Float32) continue;
      const double length = double(samples.size()) / format.sample_rate;
      EXPECT_NEAR(crossings_per_second(samples, 0.5, format.sample_rate), 2 * c.first_tone, 20) << what;
      EXPECT_NEAR(crossings_per_second(samples, length - 0.5, format.sample_rate), 2 * c.second_tone, 20) << what;
    }
  }
}

TEST(AudioReader, DamagedStreamGivesChunksOrAClearError) {
  // Found by fuzzing: an MPEG audio stream that turns from stereo to mono after two frames
  // of 384 samples at 48000 Hz, with junk in front.
  const std::string damaged = std::string(TAVIO_SOURCE_DIR) + "/media-ffmpeg/tests/fixtures/damaged-mpeg-audio.bin";
  for (PcmFormat format : {PcmFormat{48000, 2, SampleType::Float32}, PcmFormat{22050, 1, SampleType::Int16}}) {
    for (double start : {0.0, 0.01}) {
      auto reader = open_audio_reader(damaged, format, start);
      ASSERT_TRUE(reader) << reader.error().display();
      ASSERT_TRUE(*reader);
      size_t frames = 0;
      for (;;) {
        auto chunk = (*reader)->next_chunk();
        ASSERT_TRUE(chunk) << chunk.error().display();
        if (!*chunk) break;
        frames += (*chunk)->size() / format.bytes_per_frame();
      }
      // Three frames of 8 ms from the start: 24 ms, less what the start skips.
      EXPECT_NEAR(double(frames), (0.024 - start) * format.sample_rate, 2.0) << format.sample_rate << " from " << start;
    }
  }
}

}  // namespace
}  // namespace media
