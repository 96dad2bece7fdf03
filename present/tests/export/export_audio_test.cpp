// The export's audio: the plan of pieces over the spans, the probe, and the chunks handed to
// the writer, with a stand-in for the media files and then with real ones.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "base/log.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "present/clamp.h"
#include "present/export/export_audio.h"

namespace present {
namespace {
namespace export_audio_test {

constexpr double T = 1718000000.0;

MediaSpan span(double start, double duration, std::string path = "a.mp4") {
  MediaSpan s;
  s.path = std::move(path);
  s.start = start;
  s.duration = duration;
  return s;
}

// Files by name: whether they have sound and how many frames of it, each frame's left sample
// holding its index (mod 32768) so a test can tell where samples came from.
class FakeAudio final : public SpanAudioAccess {
 public:
  struct File {
    bool sound = true;
    std::uint64_t frames = 0;
    std::uint64_t block = 1024;
  };
  std::map<std::string, File> files;
  std::map<std::string, int> probes;
  std::vector<std::pair<std::string, double>> opened;
  std::optional<std::string> open_error;

  bool has_audio_track(const std::filesystem::path& path) override {
    ++probes[path.string()];
    const auto f = files.find(path.string());
    return f != files.end() && f->second.sound;
  }
  base::Result<std::unique_ptr<AudioChunkSource>> open(const std::filesystem::path& path, double offset) override {
    opened.emplace_back(path.string(), offset);
    if (open_error) return base::make_error(*open_error);
    const File& f = files.at(path.string());
    return std::unique_ptr<AudioChunkSource>(std::make_unique<Source>(f.frames, f.block));
  }

 private:
  class Source final : public AudioChunkSource {
   public:
    Source(std::uint64_t frames, std::uint64_t block) : frames_(frames), block_(block) {}
    base::Result<std::optional<std::vector<std::uint8_t>>> next_chunk() override {
      if (next_ >= frames_) return std::optional<std::vector<std::uint8_t>>();
      const std::uint64_t n = std::min(block_, frames_ - next_);
      std::vector<std::uint8_t> bytes;
      for (std::uint64_t i = 0; i < n; ++i, ++next_) {
        const auto v = static_cast<std::uint16_t>(next_ % 32768);
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8), 0, 0});
      }
      return std::optional(std::move(bytes));
    }

   private:
    std::uint64_t frames_, block_, next_ = 0;
  };
};

ExportSettings audio_settings(double start, double end, std::uint32_t mode = 2, std::uint32_t bitrate = 0) {
  ExportSettings s;
  s.start = start;
  s.end = end;
  s.audio_mode = mode;
  s.aac_bitrate = bitrate;
  return s;
}

MediaGroupPlan group(std::vector<MediaSpan> spans) {
  MediaGroupPlan plan;
  plan.spans = std::move(spans);
  return plan;
}

// Pumps the whole plan; the chunks' frame counts.
std::vector<std::uint64_t> drain(AudioPlan& plan, std::vector<std::int16_t>* samples = nullptr) {
  std::vector<std::uint64_t> sizes;
  for (;;) {
    auto chunk = plan.pump();
    EXPECT_TRUE(chunk.ok()) << chunk.error();
    if (!chunk.ok() || !*chunk) break;
    sizes.push_back((*chunk)->samples.size() / 2);
    if (samples) samples->insert(samples->end(), (*chunk)->samples.begin(), (*chunk)->samples.end());
  }
  return sizes;
}

TEST(ExportAudioPlan, PiecesOverTheSpans) {
  const double gap_small = 1.0 / 200000;
  struct Case {
    const char* name;
    double a, b;
    std::vector<MediaSpan> spans;
    std::vector<AudioPlanEntry> expected;
  } cases[] = {
      {"overlap: the earlier span keeps its piece", T, T + 15, {span(T, 10), span(T + 5, 10)},
       {AudioSpanPiece{0, 0, 0, 10}, AudioSpanPiece{1, 5, 10, 5}}},
      {"a span starting before the range", T, T + 10, {span(T - 3, 20)}, {AudioSpanPiece{0, 3, 0, 10}}},
      {"open-ended spans", T, T + 20, {span(T, kUnknownEnd), span(T + 8, -1)},
       {AudioSpanPiece{0, 0, 0, 8}, AudioSpanPiece{1, 0, 8, 12}}},
      {"a tiny gap gets no silence", T, T + 2, {span(T, 1), span(T + 1 + gap_small, 1)},
       {AudioSpanPiece{0, 0, 0, 1}, AudioSpanPiece{1, 0, 1 + gap_small, 1 - gap_small}}},
      {"a gap of a second is silence", T, T + 3, {span(T, 1), span(T + 2, 1)},
       {AudioSpanPiece{0, 0, 0, 1}, AudioSilence{1, 1}, AudioSpanPiece{1, 0, 2, 1}}},
      {"spans in any order, silence at both ends", T, T + 10, {span(T + 6, 2), span(T + 2, 2)},
       {AudioSilence{0, 2}, AudioSpanPiece{1, 0, 2, 2}, AudioSilence{4, 2}, AudioSpanPiece{0, 0, 6, 2},
        AudioSilence{8, 2}}},
      {"a span after the range ends the walk", T, T + 1, {span(T + 5, 2)}, {AudioSilence{0, 1}}},
      {"a span without a finite start is passed over", T, T + 1, {span(NAN, 2), span(T, 1)},
       {AudioSpanPiece{1, 0, 0, 1}}},
      {"an inverted range", T + 5, T, {span(T, 10)}, {}},
      {"a range that is not a number", NAN, T, {span(T, 10)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entries = plan_export_audio_spans(c.a, c.b, c.spans);
    ASSERT_EQ(entries.size(), c.expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ASSERT_EQ(entries[i].index(), c.expected[i].index()) << i;
      std::visit(
          [&](const auto& got) {
            const auto& want = std::get<std::decay_t<decltype(got)>>(c.expected[i]);
            EXPECT_NEAR(got.at, want.at, 1e-6) << i;
            EXPECT_NEAR(got.length, want.length, 1e-6) << i;
            if constexpr (std::is_same_v<std::decay_t<decltype(got)>, AudioSpanPiece>) {
              EXPECT_EQ(got.span, want.span) << i;
              EXPECT_NEAR(got.offset, want.offset, 1e-6) << i;
            }
          },
          entries[i]);
    }
  }
}

TEST(ExportAudioPlan, NoPlanWithoutSoundOrRange) {
  auto fake = std::make_shared<FakeAudio>();
  fake->files["a.mp4"] = {true, 480000};
  fake->files["mute.mp4"] = {false, 0};
  struct Case {
    const char* name;
    ExportSettings settings;
    std::vector<MediaSpan> spans;
  } cases[] = {
      {"audio off", audio_settings(T, T + 10, 0), {span(T, 10)}},
      {"empty range", audio_settings(T, T), {span(T, 10)}},
      {"inverted range", audio_settings(T + 10, T), {span(T, 10)}},
      {"only silent files", audio_settings(T, T + 10), {span(T, 5, "mute.mp4"), span(T + 5, 5, "gone.mp4")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = plan_export_audio(c.settings, group(c.spans), fake);
    ASSERT_TRUE(plan.ok());
    EXPECT_FALSE(plan->has_value());
  }
}

TEST(ExportAudioPlan, BitRateFollowsTheMode) {
  auto fake = std::make_shared<FakeAudio>();
  fake->files["a.mp4"] = {true, 480000};
  EXPECT_EQ((*plan_export_audio(audio_settings(T, T + 1, 2, 0), group({span(T, 10)}), fake))->aac_bitrate(), 128000u);
  EXPECT_EQ((*plan_export_audio(audio_settings(T, T + 1, 2, 96000), group({span(T, 10)}), fake))->aac_bitrate(),
            96000u);
  // Passthrough is re-encoded at the default rate whatever is asked.
  EXPECT_EQ((*plan_export_audio(audio_settings(T, T + 1, 1, 320000), group({span(T, 10)}), fake))->aac_bitrate(),
            128000u);
}

TEST(ExportAudioPlan, EachFileIsProbedOnce) {
  auto fake = std::make_shared<FakeAudio>();
  fake->files["a.mp4"] = {true, 48000};
  // The same file twice, with a gap between: two pieces, one probe.
  auto plan = plan_export_audio(audio_settings(T, T + 4), group({span(T, 1), span(T + 2, 1)}), fake);
  ASSERT_TRUE(plan.ok());
  ASSERT_TRUE(plan->has_value());
  EXPECT_EQ(fake->probes["a.mp4"], 2);  // two spans, each probed once
  AudioSpanProbe probe{{span(T, 1)}, {}, fake};
  const std::vector<AudioPlanEntry> twice{AudioSpanPiece{0, 0, 0, 1}, AudioSpanPiece{0, 1, 1, 1}};
  EXPECT_TRUE(*check_audio_plan(probe, twice));
  EXPECT_EQ(fake->probes["a.mp4"], 3);
  const std::vector<AudioPlanEntry> stray{AudioSpanPiece{7, 0, 0, 1}};
  EXPECT_EQ(check_audio_plan(probe, stray).error(), "audio plan referenced a span that is not in this media group");
}

TEST(ExportAudioPump, ChunksFollowTheVideoAndEndAtTheRange) {
  // Ten seconds at 30 frames per second: after frame 0 one chunk is written (the target is 1600
  // frames); after the last, exactly 480000 frames in chunks of 4096 but the last.
  auto fake = std::make_shared<FakeAudio>();
  fake->files["a.mp4"] = {true, 10 * 48000 + 5000};
  auto plan = plan_export_audio(audio_settings(T, T + 10), group({span(T, 20)}), fake);
  ASSERT_TRUE(plan.ok() && plan->has_value());
  AudioPlan& p = **plan;
  ASSERT_TRUE(p.pump().ok());
  EXPECT_EQ(p.pcm_frames(), 4096u);
  std::vector<std::int16_t> samples;
  const auto sizes = drain(p, &samples);
  EXPECT_EQ(p.pcm_frames(), 480000u);
  EXPECT_TRUE(p.finished());
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 4096u);
  EXPECT_EQ(sizes.back(), 480000u % 4096);
  EXPECT_EQ(p.stats(), (AudioStats{true, 480000, 0, sizes.size() + 1}));
  // The samples run on without a seam: frame k of the output is frame k of the file.
  for (std::size_t k = 4096; k < 480000; k += 997) EXPECT_EQ(samples[2 * (k - 4096)], static_cast<std::int16_t>(k % 32768));
}

TEST(ExportAudioPump, SilenceFillsGapsAndShortFiles) {
  auto fake = std::make_shared<FakeAudio>();
  fake->files["short.mp4"] = {true, 24000};  // half a second of sound for a two-second piece
  fake->files["mute.mp4"] = {false, 0};
  auto plan = plan_export_audio(audio_settings(T, T + 4),
                                group({span(T + 1, 2, "short.mp4"), span(T + 3, 1, "mute.mp4")}), fake);
  ASSERT_TRUE(plan.ok() && plan->has_value());
  std::vector<std::int16_t> samples;
  drain(**plan, &samples);
  const AudioStats stats = (*plan)->stats();
  EXPECT_EQ(stats.pcm_frames, 4u * 48000);
  EXPECT_EQ(stats.silence_frames, 4u * 48000 - 24000);
  ASSERT_EQ(samples.size(), 2u * 4 * 48000);
  EXPECT_EQ(samples[2 * 48000 + 2 * 100], 100);  // the file's sound starts at 1 s
  EXPECT_EQ(samples[2 * (48000 + 24000) + 2 * 10], 0);  // and ends half a second later
  // The file was opened at its piece's offset; the silent file never was.
  ASSERT_EQ(fake->opened.size(), 1u);
  EXPECT_EQ(fake->opened[0], std::make_pair(std::string("short.mp4"), 0.0));
}

TEST(ExportAudioPump, AnHourOfSilenceIsNeverQueuedWhole) {
  // One hour of a silent range with one second of sound at its end: the plan holds no more
  // than one chunk at a time (an hour of queued silence would be 691 MB).
  auto fake = std::make_shared<FakeAudio>();
  fake->files["a.mp4"] = {true, 48000};
  auto plan = plan_export_audio(audio_settings(T, T + 3601), group({span(T + 3600, 1)}), fake);
  ASSERT_TRUE(plan.ok() && plan->has_value());
  std::uint64_t chunks = 0, frames = 0;
  for (;;) {
    auto chunk = (*plan)->next_chunk_bytes();
    ASSERT_TRUE(chunk.ok());
    if (!*chunk) break;
    ASSERT_LE((*chunk)->size(), 4096u * 4);
    frames += (*chunk)->size() / 4;
    ++chunks;
  }
  EXPECT_EQ(frames, 3601u * 48000);
  EXPECT_EQ(chunks, (3601u * 48000 + 4095) / 4096);
}

TEST(ExportAudioPump, ReaderFailuresEndTheExport) {
  auto fake = std::make_shared<FakeAudio>();
  fake->files["a.mp4"] = {true, 48000};
  fake->open_error = "no such stream";
  auto plan = plan_export_audio(audio_settings(T, T + 1), group({span(T, 1)}), fake);
  ASSERT_TRUE(plan.ok() && plan->has_value());
  auto chunk = (*plan)->pump();
  ASSERT_FALSE(chunk.ok());
  EXPECT_EQ(chunk.error(), "audio for a.mp4: no such stream");

  AudioPlan unprobed({AudioSpanPiece{0, 0, 0, 1}}, AudioSpanProbe{{span(T, 1)}, {}, fake}, 128000);
  EXPECT_EQ(unprobed.pump().error(), "audio plan referenced a span the pre-flight probe never saw");
}

TEST(ExportAudioPump, SamplesAreLittleEndian) {
  EXPECT_EQ(pcm_bytes_to_i16({0x01, 0x02, 0xFF, 0xFF, 0x07}), (std::vector<std::int16_t>{0x0201, -1}));
}

TEST(ExportAudioMedia, DecodesARealFileAtItsOffset) {
  // A 440 Hz tone from 0.5 s of a two-second file, planned from 1 s into it.
  const std::string file = media::test::ffmpeg_fixture(
      "m4a", {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono:d=0.5", "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=44100:duration=1.5", "-filter_complex", "[0][1]concat=n=2:v=0:a=1",
              "-c:a", "aac"});
  auto plan = plan_export_audio(audio_settings(T, T + 1), group({span(T - 1, 2, file)}));
  ASSERT_TRUE(plan.ok()) << plan.error();
  ASSERT_TRUE(plan->has_value());
  std::vector<std::int16_t> samples;
  drain(**plan, &samples);
  EXPECT_EQ((*plan)->pcm_frames(), 48000u);
  double energy = 0;
  for (std::size_t i = 0; i < samples.size(); i += 2) energy += std::fabs(samples[i]);
  EXPECT_GT(energy / 48000, 1000);  // the tone, resampled to stereo 48 kHz

  // A video without sound gives no plan.
  const std::string mute = media::test::ffmpeg_fixture(
      "mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x40:rate=25:duration=1", "-c:v", "libx264", "-preset",
              "ultrafast"});
  auto none = plan_export_audio(audio_settings(T, T + 1), group({span(T, 1, mute)}));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
}

}  // namespace export_audio_test
}  // namespace
}  // namespace present
