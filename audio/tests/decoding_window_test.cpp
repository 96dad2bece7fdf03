#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "audio/tests/fake_reader.h"
#include "audio/tests/window_support.h"
#include "base/thread_failure.h"

namespace audio::test {
namespace {

// Records every open of the media layer's reader.
struct RecordingOpener {
  std::vector<OpenCall> opens;
  OpenReader opener() {
    return [this](const std::filesystem::path& path, double rate, std::uint16_t channels, double position) {
      opens.push_back({path.string(), position});
      return open_audio_reader_callback(path, rate, channels, position);
    };
  }
};

TEST(DecodingWindow, SilenceInSlicesUpToAFileThenItsAudioFromItsStart) {
  const std::string a = ramp_wav(0.25, 1.0);
  RecordingOpener reader;
  AudioDecoder decoder({file(a, 0, kT + 10, 1.0)}, kRate, 2, reader.opener());
  SharedTrackBuffer track(kRate, 2);
  decoder.restart_at(track, kT);
  // One step of silence is 50 ms when the next file is further away...
  decoder.decode_source(track, kT + 1e-6);
  EXPECT_EQ(track.buffer.frames(), 2400u);
  // ...and never goes past the file's start.
  decoder.restart_at(track, kT + 9.98);
  decoder.decode_source(track, kT + 9.98 + 1e-6);
  EXPECT_EQ(track.buffer.frames(), 960u);
  EXPECT_TRUE(reader.opens.empty());

  // Playing from 10 s before the file: silence up to its start, then its audio from frame 0.
  Window w({file(a, 0, kT + 10, 1.0)}, reader.opener());
  w.seek(kT);
  w.play_for(10.2);
  ASSERT_EQ(reader.opens.size(), 1u);
  EXPECT_LT(reader.opens[0].position, 1.5 / kRate);
  const AudioTrackBuffer b = w.buffer();
  const auto file_start = static_cast<std::size_t>(std::lround((kT + 10 - b.start) * kRate));
  for (std::size_t f = 0; f < file_start - 1; ++f) ASSERT_EQ(b.samples[2 * f], 0.0f) << f;
  for (std::size_t f = file_start + 1; f < b.frames(); ++f) {
    ASSERT_EQ(b.samples[2 * f], ramp_value(0.25, double(f - file_start))) << f;
  }
  // 0.3 s behind the playhead to 0.6 s ahead, give or take the last chunk.
  EXPECT_NEAR(b.start, w.playhead() - 0.3, 1.0 / kRate);
  EXPECT_GE(b.end(), w.playhead() + 0.6);
  EXPECT_LT(b.end(), w.playhead() + 0.7);
}

TEST(DecodingWindow, AFailedOpenIsLoggedWithItsPositionAndPlaysSilence) {
  const std::string missing = media::test::scratch_dir() + "/missing.wav";
  RecordingOpener reader;
  Window w({file(missing, 0, kT, 5.0)}, reader.opener());
  w.seek(kT + 1.2344);
  const std::string log = captured_log([&] {
    w.round();
    w.play_for(0.1);
  });
  EXPECT_EQ(log.rfind("[audio] open failed (" + missing + " @ 1.234s): cannot open " + missing + " for audio", 0), 0u)
      << log;
  // Logged once: the file is not tried again until the next seek.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_EQ(reader.opens.size(), 1u);
  const AudioTrackBuffer b = w.buffer();
  ASSERT_GT(b.frames(), 0u);
  for (float s : b.samples) ASSERT_EQ(s, 0.0f);
  w.seek(w.playhead());
  captured_log([&] { w.round(); });
  EXPECT_EQ(reader.opens.size(), 2u);
}

TEST(DecodingWindow, AFileWithoutSoundIsSilent) {
  const std::string video = media::test::ffmpeg_fixture(
      "mp4", {"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=10:duration=1", "-c:v", "libx264", "-preset", "ultrafast"});
  Window w({file(video, 0, kT, 1.0)}, open_audio_reader_callback);
  w.seek(kT + 0.5);
  const std::string log = captured_log([&] { w.round(); });
  EXPECT_EQ(log, "[audio] open failed (" + video + " @ 0.500s): " + video + ": no audio track to play\n");
  for (float s : w.buffer().samples) ASSERT_EQ(s, 0.0f);
}

TEST(DecodingWindow, SeeksKeepTheWindowOrRestartIt) {
  const std::string a = ramp_wav(0.25, 3.0);
  RecordingOpener reader;
  Window w({file(a, 0, kT, 3.0)}, reader.opener());
  w.seek(kT + 1.0);
  w.round();
  w.play_for(0.5);
  ASSERT_EQ(reader.opens.size(), 1u);
  EXPECT_NEAR(reader.opens[0].position, 1.0, 1e-6);
  const double start = w.buffer().start;

  struct Step {
    const char* what;
    double target;  // from the file's start
    bool restarts;
  } steps[] = {
      {"back 0.2 s: inside the window", 1.3, false},
      {"back 1 s: before the window", 0.5, true},
      // The window now runs from 0.5 s to 1.1 s.
      {"forward, less than 0.5 s past the window's end", 1.4, false},
      {"forward, more than 0.5 s past the window's end", 2.6, true},
  };
  double expected_start = start;
  std::size_t opens = 1;
  for (const auto& s : steps) {
    w.seek(kT + s.target, true);
    w.round();
    const AudioTrackBuffer b = w.buffer();
    if (s.restarts) {
      expected_start = kT + s.target;
      ++opens;
      EXPECT_NEAR(reader.opens.back().position, s.target, 1e-6) << s.what;
    } else if (expected_start < kT + s.target - 0.3) {
      expected_start = b.start;  // trimmed to 0.3 s behind
    }
    EXPECT_EQ(b.start, expected_start) << s.what;
    EXPECT_EQ(reader.opens.size(), opens) << s.what;
    EXPECT_EQ(w.sample_at(kT + s.target + 0.1), ramp_value(0.25, (s.target + 0.1) * kRate)) << s.what;
  }
}

TEST(DecodingWindow, OverlappingFilesPlayOneAfterTheOther) {
  const std::string a = ramp_wav(0.0, 3.0);  // longer than its planned 2 s
  const std::string b = ramp_wav(0.5, 3.0);
  RecordingOpener reader;
  Window w({file(b, 1, kT + 1, 3.0), file(a, 0, kT, 2.0)}, reader.opener());
  w.seek(kT + 1.5);
  w.round();
  w.play_for(0.8);
  ASSERT_EQ(reader.opens.size(), 2u);
  EXPECT_EQ(reader.opens[0].path, a);
  EXPECT_NEAR(reader.opens[0].position, 1.5, 1e-6);
  EXPECT_EQ(reader.opens[1].path, b);
  // The later file continues where the earlier one's last chunk ended, at or after its end.
  const double switch_at = kT + 1 + reader.opens[1].position;
  EXPECT_GE(switch_at, kT + 2.0);
  EXPECT_LT(switch_at, kT + 2.1);
  const AudioTrackBuffer buf = w.buffer();
  for (std::size_t f = 0; f < buf.frames(); ++f) {
    const double t = buf.start + double(f) / kRate;
    const float expected =
        t < switch_at - 0.5 / kRate ? ramp_value(0.0, (t - kT) * kRate) : ramp_value(0.5, (t - kT - 1) * kRate);
    ASSERT_NEAR(buf.samples[2 * f], expected, 0.6 / 1048576) << f;
  }
}

TEST(DecodingWindow, OffsetsMoveTheBufferedAudioWithTheFiles) {
  const std::string a = ramp_wav(0.0, 2.0);
  const std::string b = ramp_wav(0.5, 2.0);
  auto offsets = present::new_shared_offsets(2);
  RecordingOpener reader;
  Window w({file(a, 0, kT, 2.0), file(b, 1, kT + 2, 2.0)}, reader.opener(), offsets);
  w.seek(kT + 0.9);
  w.round();
  w.play_for(0.3);
  w.pause();
  const double m = w.playhead();
  const AudioTrackBuffer before = w.buffer();
  ASSERT_LT(before.start, m - 0.25);
  const float at_1_5 = w.sample_at(kT + 1.5);

  // Both files 0.2 s later: the buffered audio moves along and keeps playing.
  {
    std::lock_guard lock(offsets->mutex);
    offsets->offsets = {0.2, 0.2};
  }
  w.round();
  EXPECT_EQ(reader.opens.size(), 1u);
  EXPECT_NEAR(w.buffer().start, before.start + 0.2, 1e-6);
  EXPECT_EQ(w.sample_at(kT + 1.7), at_1_5);
  EXPECT_EQ(w.loop.decoder().files()[0].start, kT + 0.2);

  // 2 s more: the playhead now lies before the window, which restarts there.
  {
    std::lock_guard lock(offsets->mutex);
    offsets->offsets = {2.2, 2.2};
  }
  w.round();
  EXPECT_EQ(w.buffer().start, m);
  EXPECT_EQ(w.loop.decoder().files()[0].start, kT + 2.2);
  EXPECT_EQ(w.sample_at(m + 0.1), 0.0f);  // no file covers it any more
}

TEST(DecodingWindow, MovingOneOfTwoOverlappingFilesCutsTheWindowAtThePlayhead) {
  FakeFiles files;
  files.add("a", {0.0f, 4 * 48000});
  files.add("b", {100000.0f, 4 * 48000});
  AudioDecoder decoder({file("a", 0, kT, 3.0), file("b", 1, kT + 1, 3.0)}, kRate, 2, files.opener());
  SharedTrackBuffer track(kRate, 2);
  decoder.restart_at(track, kT + 1.0);
  decoder.decode_source(track, kT + 1.6);
  ASSERT_GE(track.buffer.end(), kT + 1.6);
  decoder.set_applied_offsets(std::vector<double>{0.0, 0.0});

  const std::vector<double> moved{0.0, 0.25};
  decoder.apply_offsets(moved, track, kT + 1.2);
  EXPECT_EQ(track.buffer.start, kT + 1.0);
  EXPECT_EQ(track.buffer.frames(), static_cast<std::size_t>(std::ceil((kT + 1.2 - (kT + 1.0)) * kRate)));
  EXPECT_EQ(decoder.files()[1].start, kT + 1.25);
  EXPECT_EQ(decoder.applied_offset(1), 0.25);
  EXPECT_FALSE(decoder.reader_file());

  // An offset that is not a number, or one of an asset the group does not have, changes nothing.
  for (const std::vector<double>& odd : {std::vector<double>{std::nan(""), 0.25}, std::vector<double>{0.0}}) {
    decoder.apply_offsets(odd, track, kT + 1.2);
    EXPECT_EQ(decoder.files()[0].start, kT);
    EXPECT_EQ(decoder.files()[1].start, kT + 1.25);
  }
}

TEST(DecodingWindow, MovedFilesAreResortedWithTheirFlags) {
  FakeFiles files;
  files.add("a", {0.0f, 48000});
  files.add("b", {100000.0f, 48000});
  AudioDecoder decoder({file("a", 0, kT, 1.0), file("b", 1, kT + 2, 1.0)}, kRate, 2, files.opener());
  SharedTrackBuffer track(kRate, 2);
  decoder.restart_at(track, kT + 10);
  decoder.set_applied_offsets(std::vector<double>{0.5, 0.0});
  // Asset 0 to 3.5 s: it now comes after asset 1; what it had applied moves with it.
  decoder.apply_offsets(std::vector<double>{3.5, 0.0}, track, kT + 10);
  ASSERT_EQ(decoder.files().size(), 2u);
  EXPECT_EQ(decoder.files()[0].asset_index, 1u);
  EXPECT_EQ(decoder.files()[1].asset_index, 0u);
  EXPECT_EQ(decoder.files()[1].start, kT + 3.0);
  EXPECT_EQ(decoder.applied_offset(1), 3.5);
}

TEST(DecodingWindow, ADecodeErrorIsLoggedOnceAndTriedAgainAfterASeek) {
  FakeFiles files;
  files.add("bad", {0.0f, 10 * 48000, 1024, true, 2});
  Window w({file("bad", 0, kT, 10.0)}, files.opener());
  w.seek(kT + 1.0);
  std::string log = captured_log([&] {
    w.round();
    w.play_for(0.2);
  });
  EXPECT_EQ(log, "[audio] decode failed (bad): bad packet\n");
  EXPECT_TRUE(w.loop.decoder().failed());
  EXPECT_TRUE(w.loop.decoder().done(0));
  // The two good chunks, then silence.
  EXPECT_EQ(w.sample_at(kT + 1.0 + 100 / kRate), 48100.0f);
  EXPECT_EQ(w.sample_at(kT + 1.0 + 3000 / kRate), 0.0f);

  // After a seek the window is cut at the playhead and the file is read again from there.
  const double m = w.playhead();
  w.seek(m);
  log = captured_log([&] { w.round(); });
  EXPECT_EQ(log, "[audio] decode failed (bad): bad packet\n");
  EXPECT_EQ(files.opens().size(), 2u);
  EXPECT_NEAR(files.opens().back().position, m - kT, 1.0 / kRate);
  EXPECT_EQ(w.sample_at(m + 100 / kRate), float(std::llround((m - kT) * kRate) + 100));
}

TEST(DecodingWindow, LongPlayStaysOnTheFramesItDecoded) {
  // Two minutes of 5 ms rounds: the window's start must not drift from its samples.
  FakeFiles files;
  files.add("long", {0.0f, 200 * 48000, 1024});
  Window w({file("long", 0, kT, 200.0)}, files.opener());
  w.seek(kT + 0.5);
  w.play_for(120.0);
  const double m = w.playhead();
  EXPECT_NEAR(w.sample_at(m), (m - kT) * kRate, 0.5);
  EXPECT_EQ(files.opens().size(), 1u);  // one reader all along
}

TEST(DecodingWindow, UnusableOutputFormatsAreRefused) {
  const struct {
    double rate;
    std::uint16_t channels;
    const char* text;
  } cases[] = {
      {0.5, 2, "audio decode: 0.5 Hz / 2 channel(s) is not a usable output format"},
      {std::nan(""), 2, "audio decode: NaN Hz / 2 channel(s) is not a usable output format"},
      {INFINITY, 2, "audio decode: inf Hz / 2 channel(s) is not a usable output format"},
      {48000, 0, "audio decode: 48000 Hz / 0 channel(s) is not a usable output format"},
  };
  for (const auto& c : cases) {
    auto reader = open_audio_reader_callback("unused.wav", c.rate, c.channels, 0.0);
    ASSERT_FALSE(reader) << c.text;
    EXPECT_EQ(reader.error(), c.text);
  }
}

// Something thrown inside a decode thread ends it with a line and reaches the thread-failure hook.
TEST(DecodeThread, AFailureEndsTheThreadWithAWordAndAReport) {
  std::string reported;
  base::set_thread_failure_reporter(
      [&](std::string_view thread, std::string_view what) { reported = std::string(thread) + " / " + std::string(what); });
  const OpenReader throwing = [](const std::filesystem::path&, double, std::uint16_t,
                                 double) -> base::Result<std::unique_ptr<AudioChunkSource>> {
    throw std::runtime_error("out of memory");
  };
  auto mixer = std::make_shared<MixerState>(kRate, 2, kOrigin);
  PlaybackClock standing = playing_from(kT, kOrigin, 1);
  standing.paused = true;
  mixer->set_clock(standing);
  const std::atomic<bool> cancel{false};
  const std::string log = captured_log([&] {
    std::thread([&] {
      run_decode_thread(AudioSource("Mast", {file("a.wav", 0, kT - 1, 5.0)}, nullptr),
                        std::make_shared<SharedTrackBuffer>(kRate, 2), mixer, cancel, throwing, DecodeTiming{});
    }).join();
  });
  base::set_thread_failure_reporter(nullptr);
  EXPECT_EQ(log, "[audio] audio-decode:Mast stopped: out of memory; that group stays silent\n");
  EXPECT_EQ(reported, "audio-decode:Mast / out of memory");
}

}  // namespace
}  // namespace audio::test
