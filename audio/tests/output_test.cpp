#include <gtest/gtest.h>

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio/output.h"
#include "audio/tests/fake_reader.h"
#include "audio/tests/test_support.h"
#include "media-ffmpeg/tests/fixtures.h"

namespace audio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void use_dummy_driver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

// The disk driver writes what the device plays into a file of the test's folder. It waits
// `delay_ms` after each buffer (of 4096 frames at 48 kHz, 85 ms): 40 plays about twice as fast
// as real time.
std::string use_disk_driver(const std::string& name, const char* delay_ms = "40") {
  const std::string path = media::test::scratch_dir() + "/" + name + ".raw";
  fs::remove(path);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", delay_ms, 1);
  return path;
}

std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    std::getline(in, name);
    names.push_back(name);
  }
  return names;
}

std::size_t decode_threads() {
  std::size_t n = 0;
  for (const auto& name : thread_names()) n += name.rfind("audio-decode:", 0) == 0;
  return n;
}

// Instants counted in the frames the device has taken, so that each device buffer plays
// exactly the media time that follows the one before.
class DeviceFrameClock {
 public:
  void attach(const AudioOutput* output) { output_.store(output); }
  SteadyInstant now() const {
    const AudioOutput* output = output_.load();
    const double frames = output ? double(output->frames_taken()) : 0.0;
    return kOrigin + std::chrono::nanoseconds(std::llround(frames * 1e9 / 48000.0));
  }
  DecodeTiming timing() const {
    DecodeTiming timing;
    timing.now = [this] { return now(); };
    return timing;
  }

 private:
  std::atomic<const AudioOutput*> output_{nullptr};
};

void wait_for_frames(const AudioOutput& output, std::uint64_t frames) {
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (output.frames_taken() < frames && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(2ms);
  ASSERT_GE(output.frames_taken(), frames);
}

template <class T>
std::vector<T> read_samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<T> samples(bytes.size() / sizeof(T));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
  return samples;
}

std::vector<AudioSource> one_source(const std::string& path, double start = kT, double duration = 100.0) {
  return {AudioSource("group", {present::AudioFilePlan{path, 0, start, duration}}, present::new_shared_offsets(1))};
}

TEST(AudioOutput, OpensTheDummyDeviceAndRunsOneNamedThreadPerGroup) {
  use_dummy_driver();
  FakeFiles files;
  files.add("a", {0.0f, 48000 * 10});
  OutputOptions options;
  options.open_reader = files.opener();
  std::unique_ptr<AudioOutput> output;
  const std::string log = captured_log([&] { output = AudioOutput::open_with(options); });
  ASSERT_TRUE(output);
  EXPECT_EQ(log, "[audio] output device open: 48000 Hz, 2 ch\n");

  std::vector<AudioSource> sources;
  for (const char* name : {"Bow camera", "Stern"}) {
    sources.emplace_back(name, std::vector<present::AudioFilePlan>{{"a", 0, kT, 10.0}}, nullptr);
  }
  output->set_sources(sources);
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (decode_threads() < 2 && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
  const auto names = thread_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "audio-decode:Bo"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "audio-decode:St"), 1);

  // A new list ends the old threads before it returns, and promptly: the clock stands, so they
  // sleep on the doorbell, which the stop rings.
  std::this_thread::sleep_for(50ms);
  const auto stopping = std::chrono::steady_clock::now();
  output->set_sources({});
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 2s);
  EXPECT_EQ(decode_threads(), 0u);
}

TEST(AudioOutput, UnsupportedSampleFormatsRunWithoutAudio) {
  const struct {
    SDL_AudioFormat format;
    const char* name;
  } cases[] = {{AUDIO_S8, "I8"}, {AUDIO_U8, "U8"}, {AUDIO_S32SYS, "I32"}};
  for (const auto& c : cases) {
    const std::string path = use_disk_driver(c.name);
    OutputOptions options;
    options.sample_format = c.format;
    std::unique_ptr<AudioOutput> output;
    const std::string log = captured_log([&] { output = AudioOutput::open_with(options); });
    EXPECT_FALSE(output) << c.name;
    EXPECT_EQ(log, fmt::format("[audio] unsupported output sample format {}; running without audio\n", c.name));
    EXPECT_FALSE(fs::exists(path)) << c.name;
  }
}

TEST(AudioOutput, NoDeviceGivesNoOutputAndNoWord) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::unique_ptr<AudioOutput> output;
  EXPECT_EQ(captured_log([&] { output = AudioOutput::open_default(); }), "");
  EXPECT_FALSE(output);
}

TEST(AudioOutput, ADeviceThatCannotOpenIsLogged) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (media::test::scratch_dir() + "/no-such-folder/out.raw").c_str(), 1);
  std::unique_ptr<AudioOutput> output;
  const std::string log = captured_log([&] { output = AudioOutput::open_default(); });
  EXPECT_FALSE(output);
  EXPECT_EQ(log.rfind("[audio] failed to build output stream: ", 0), 0u) << log;
  EXPECT_GT(log.size(), std::string("[audio] failed to build output stream: \n").size()) << log;
}

TEST(AudioOutput, StreamErrorsAreLoggedAndTheOutputStays) {
  use_dummy_driver();
  auto output = AudioOutput::open_default();
  ASSERT_TRUE(output);
  output->set_clock(playing_from(kT, std::chrono::steady_clock::now()));
  EXPECT_EQ(captured_log([&] { output->report_stream_error("device removed"); }),
            "[audio] output stream error: device removed\n");
  const auto before = output->frames_taken();
  wait_for_frames(*output, before + 1);
}

std::size_t device_threads() {
  std::size_t n = 0;
  for (const auto& name : thread_names()) n += name.rfind("SDLAudio", 0) == 0;
  return n;
}

bool wait_until_closed(const AudioOutput& output) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (output.device_open() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
  return !output.device_open();
}

// SDL's device thread wakes for every buffer, paused or not: once the clock has stood for a
// moment the device is closed, so the process sleeps; each play opens it again and it takes
// frames at once. Pausing never waits for SDL's thread to drain.
TEST(AudioOutput, TheDeviceIsClosedWhileTheClockStands) {
  use_dummy_driver();
  FakeFiles files;
  files.add("a", {0.25f, 48000 * 20});
  OutputOptions options;
  options.open_reader = files.opener();
  options.close_after = 0ms;
  std::unique_ptr<AudioOutput> output;
  captured_log([&] { output = AudioOutput::open_with(options); });
  ASSERT_TRUE(output);
  output->set_sources(one_source("a"));
  const auto standing = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(wait_until_closed(*output));
    EXPECT_EQ(device_threads(), 0u);
    const std::uint64_t taken = output->frames_taken();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(output->frames_taken(), taken);
    EXPECT_FALSE(output->device_open());
  };
  standing("made");

  PlaybackClock clock;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const auto now = std::chrono::steady_clock::now();
    clock = playing_from(kT + round, now, clock.seek_generation + 1);
    output->set_clock(clock);
    wait_for_frames(*output, output->frames_taken() + 4800);
    EXPECT_TRUE(output->device_open());
    EXPECT_EQ(device_threads(), 1u);
    // A seek and a rate change while playing keep the device as it is.
    clock.set_rate(2.0, std::chrono::steady_clock::now());
    output->set_clock(clock);
    EXPECT_EQ(device_threads(), 1u);
    const auto pausing = std::chrono::steady_clock::now();
    clock.pause(pausing);
    output->set_clock(clock);
    EXPECT_LT(std::chrono::steady_clock::now() - pausing, 20ms);
    standing("paused");
    // A seek while paused leaves it closed.
    clock = playing_from(kT + 5, std::chrono::steady_clock::now(), clock.seek_generation + 1);
    clock.paused = true;
    output->set_clock(clock);
    standing("sought while paused");
  }
  output.reset();
  EXPECT_EQ(device_threads(), 0u);
}

// Within `close_after` of a pause the device stays open (playing silence), so a quick play
// resumes on the same device.
TEST(AudioOutput, APlaySoonAfterAPauseKeepsTheDevice) {
  use_dummy_driver();
  OutputOptions options;
  options.close_after = 10s;
  std::unique_ptr<AudioOutput> output;
  captured_log([&] { output = AudioOutput::open_with(options); });
  ASSERT_TRUE(output);
  PlaybackClock clock = playing_from(kT, std::chrono::steady_clock::now());
  output->set_clock(clock);
  wait_for_frames(*output, output->frames_taken() + 1);
  clock.pause(std::chrono::steady_clock::now());
  output->set_clock(clock);
  // Paused, the open device still takes (silent) buffers.
  wait_for_frames(*output, output->frames_taken() + 1);
  EXPECT_TRUE(output->device_open());
  clock.play(std::chrono::steady_clock::now());
  output->set_clock(clock);
  wait_for_frames(*output, output->frames_taken() + 1);
  EXPECT_TRUE(output->device_open());
  EXPECT_EQ(device_threads(), 1u);
}

TEST(AudioOutput, AThreadThatCannotStartLeavesItsGroupSilent) {
  use_dummy_driver();
  FakeFiles files;
  files.add("a", {0.0f, 48000});
  OutputOptions options;
  options.open_reader = files.opener();
  options.thread_starter = [](std::function<void()>) -> base::Result<std::thread> {
    return base::make_error("Resource temporarily unavailable");
  };
  std::unique_ptr<AudioOutput> output;
  captured_log([&] { output = AudioOutput::open_with(options); });
  ASSERT_TRUE(output);
  std::vector<AudioSource> sources{AudioSource("Mast", {{"a", 0, kT, 1.0}}, nullptr)};
  EXPECT_EQ(captured_log([&] { output->set_sources(sources); }),
            "[audio] could not start audio-decode:Mast: Resource temporarily unavailable; that group stays silent\n");
  EXPECT_EQ(decode_threads(), 0u);
  output->set_sources({});
}

// Each device format gets the mixed value in its own encoding; at rate 2 and without sources
// the device plays zeros.
TEST(AudioOutput, DiskDeviceGetsTheMixInEveryFormatAndZerosWhenSilent) {
  const struct {
    const char* name;
    SDL_AudioFormat format;
    double zero;
    double half;
  } cases[] = {
      {"F32", AUDIO_F32SYS, 0.0, 0.5},
      {"I16", AUDIO_S16SYS, 0.0, 16384},
      {"U16", AUDIO_U16SYS, 32768, 49152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = use_disk_driver(std::string("format-") + c.name);
    FakeFiles files;
    files.add("half", {0.5f, 48000 * 100, 1024, true, -1, 0.0f});
    DeviceFrameClock device;
    OutputOptions options;
    options.timing = device.timing();
    options.open_reader = files.opener();
    options.sample_format = c.format;
    options.close_after = 0ms;
    std::unique_ptr<AudioOutput> output;
    captured_log([&] { output = AudioOutput::open_with(options); });
    ASSERT_TRUE(output);
    device.attach(output.get());
    output->set_sources(one_source("half"));

    struct Phase {
      const char* what;
      bool sounds;
      std::uint64_t from = 0, to = 0;
    };
    std::vector<Phase> phases;
    const auto run_phase = [&](const char* what, bool sounds, const std::function<void()>& change) {
      change();
      const std::uint64_t from = output->frames_taken();
      wait_for_frames(*output, from + 19200);
      phases.push_back({what, sounds, from, output->frames_taken()});
    };
    // The window fills while the clock stands (the device closes: nothing more is taken);
    // playing on from there is not a seek.
    PlaybackClock clock = playing_from(kT + 1, device.now(), 1);
    clock.paused = true;
    output->set_clock(clock);
    ASSERT_TRUE(wait_until_closed(*output));
    std::this_thread::sleep_for(100ms);
    // The disk driver starts its file afresh at the next opening: the file begins here.
    const std::uint64_t file_began = output->frames_taken();
    run_phase("rate 1", true, [&] {
      clock.play(device.now());
      output->set_clock(clock);
    });
    run_phase("rate 2", false, [&] {
      clock.set_rate(2.0, device.now());
      output->set_clock(clock);
    });
    run_phase("playing without sources", false, [&] {
      clock.set_rate(1.0, device.now());
      output->set_clock(clock);
      output->set_sources({});
    });
    const std::uint64_t taken = output->frames_taken();
    device.attach(nullptr);
    output.reset();

    std::vector<double> samples;
    if (c.format == AUDIO_F32SYS) {
      for (float s : read_samples<float>(path)) samples.push_back(s);
    } else if (c.format == AUDIO_S16SYS) {
      for (std::int16_t s : read_samples<std::int16_t>(path)) samples.push_back(s);
    } else {
      for (std::uint16_t s : read_samples<std::uint16_t>(path)) samples.push_back(s);
    }
    // The file may begin with a buffer the device played before the output started it.
    ASSERT_GE(samples.size() / 2 + file_began, taken);
    const std::uint64_t lead = samples.size() / 2 + file_began - taken;
    for (const Phase& p : phases) {
      // A change reaches the device from its next buffer on; the decode thread needs a round
      // or two to fill the window after a seek.
      const std::uint64_t settle = 8192;
      std::size_t off = 0;
      for (std::uint64_t f = p.from + settle; f < p.to; ++f) {
        for (int ch = 0; ch < 2; ++ch) {
          off += samples[2 * (lead + f - file_began) + ch] != (p.sounds ? c.half : c.zero);
        }
      }
      EXPECT_EQ(off, 0u) << p.what;
    }
  }
}

// Counts the samples a reader hands out.
class CountingReader final : public AudioChunkSource {
 public:
  CountingReader(std::unique_ptr<AudioChunkSource> inner, std::atomic<std::size_t>& samples)
      : inner_(std::move(inner)), samples_(samples) {}
  base::Result<std::optional<std::vector<float>>> next_chunk() override {
    auto chunk = inner_->next_chunk();
    if (chunk && *chunk) samples_ += (*chunk)->size();
    return chunk;
  }

 private:
  std::unique_ptr<AudioChunkSource> inner_;
  std::atomic<std::size_t>& samples_;
};

// Clicks every 0.5 s in two AAC files placed one after the other come out 24,000 frames apart
// at 48 kHz, across the boundary between the files too. The device plays in real time here, so
// the decode thread has the time it has in use to open the second file.
TEST(AudioOutput, ClicksKeepTheirSpacingAcrossFiles) {
  const std::string path = use_disk_driver("clicks", "85");
  const std::string clicks = media::test::ffmpeg_fixture(
      "m4a", {"-f", "lavfi", "-i", "aevalsrc=exprs='0.9*eq(mod(n\\,24000)\\,12000)':s=48000:d=1", "-ac", "2",
              "-c:a", "aac", "-b:a", "192k"});
  DeviceFrameClock device;
  std::atomic<std::size_t> decoded{0};
  OutputOptions options;
  options.timing = device.timing();
  options.open_reader = [&](const std::filesystem::path& file, double rate, std::uint16_t channels, double position) {
    auto reader = open_audio_reader_callback(file, rate, channels, position);
    if (reader) *reader = std::make_unique<CountingReader>(std::move(*reader), decoded);
    return reader;
  };
  std::unique_ptr<AudioOutput> output;
  captured_log([&] { output = AudioOutput::open_with(options); });
  ASSERT_TRUE(output);
  device.attach(output.get());
  output->set_sources({AudioSource("clicks",
                                   {present::AudioFilePlan{clicks, 0, kT, 1.0}, present::AudioFilePlan{clicks, 1, kT + 1, 1.0}},
                                   present::new_shared_offsets(2))});
  // Standing a little before the first file's first click (0.25 s into it) until the window
  // holds its 0.6 s, then playing from there. (Opening the file may take longer than the
  // device, which runs faster than real time, takes to reach the click.)
  PlaybackClock clock = playing_from(kT + 0.1, device.now(), 1);
  clock.paused = true;
  output->set_clock(clock);
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (decoded.load() < std::size_t(0.6 * 48000 * 2) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(1ms);
  }
  clock.play(device.now());
  output->set_clock(clock);
  const std::uint64_t started = output->frames_taken();
  wait_for_frames(*output, started + std::uint64_t(1.9 * 48000));
  device.attach(nullptr);
  output.reset();

  const std::vector<float> samples = read_samples<float>(path);
  float loudest = 0;
  for (float s : samples) loudest = std::max(loudest, std::fabs(s));
  ASSERT_GT(loudest, 0.3f);
  // The loudest frame of each burst of loud frames.
  std::vector<std::size_t> peaks;
  float peak_value = 0;
  for (std::size_t f = 0; f < samples.size() / 2; ++f) {
    const float v = std::fabs(samples[2 * f]);
    if (v < 0.5f * loudest) continue;
    if (peaks.empty() || f > peaks.back() + 2000) {
      peaks.push_back(f);
      peak_value = v;
    } else if (v > peak_value) {
      peaks.back() = f;
      peak_value = v;
    }
  }
  ASSERT_EQ(peaks.size(), 4u) << testing::PrintToString(peaks);  // 0.25 s and 0.75 s into each file
  for (std::size_t i = 1; i < peaks.size(); ++i) {
    EXPECT_NEAR(double(peaks[i] - peaks[i - 1]), 24000.0, 2.0) << "between clicks " << i - 1 << " and " << i;
  }
}

// The clock and the sources change from other threads while the device mixes and the decode
// threads run (run under ThreadSanitizer too).
TEST(AudioOutput, ClockAndSourcesChangeWhilePlaying) {
  use_dummy_driver();
  FakeFiles files;
  files.add("a", {0.0f, 48000 * 20, 512});
  files.add("b", {0.5f, 48000 * 20, 700});
  OutputOptions options;
  options.open_reader = files.opener();
  std::unique_ptr<AudioOutput> output;
  captured_log([&] { output = AudioOutput::open_with(options); });
  ASSERT_TRUE(output);
  auto offsets = present::new_shared_offsets(2);

  std::atomic<bool> done{false};
  std::thread clock_thread([&] {
    PlaybackClock clock;
    for (int i = 0; !done.load(); ++i) {
      const auto now = std::chrono::steady_clock::now();
      switch (i % 4) {
        case 0: clock = playing_from(kT + (i % 7), now, clock.seek_generation + 1); break;
        case 1: clock.pause(now); break;
        case 2: clock.play(now); break;
        case 3: clock.set_rate(i % 8 == 3 ? 2.0 : 1.0, now); break;
      }
      output->set_clock(clock);
      {
        std::lock_guard lock(offsets->mutex);
        offsets->offsets = {0.01 * (i % 5), 0.0};
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  for (int i = 0; i < 8; ++i) {
    std::vector<AudioSource> sources;
    for (int k = 0; k <= i % 3; ++k) {
      sources.emplace_back("g" + std::to_string(k),
                           std::vector<present::AudioFilePlan>{{"a", 0, kT, 10.0}, {"b", 1, kT + 5, 10.0}}, offsets);
    }
    output->set_sources(std::move(sources));
    std::this_thread::sleep_for(30ms);
  }
  done.store(true);
  clock_thread.join();
  output->set_sources({});
  EXPECT_EQ(decode_threads(), 0u);
}

}  // namespace
}  // namespace audio::test
