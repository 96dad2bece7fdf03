// The sound of the sample race as the device receives it: the application on a real display
// with SDL's disk audio driver, which writes every device buffer to a file at the pace a sound
// card would take it. The onboard clip beeps at each whole minute before the gun; each beep
// must reach the device when the playback clock reads its minute, also after a seek, and a
// paused clock gives silence (and, a moment later, a closed device).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "audio/output.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/tests/support/app_driver.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The sample's gun is 2024-06-15T10:40:00Z; its onboard clip starts 10:37:50.
constexpr double kBeepAt1038 = 1718447880.0;
constexpr double kBeepAt1039 = 1718447940.0;
constexpr double kTolerance = 0.030;

// When the device took each of its buffers: a thread that keeps looking at the output's frame
// count and notes, for each change, the last look before it and the first after it.
//
// The output closes the device while the clock stands and opens it again on play, and the disk
// driver starts its file afresh at each opening: the file holds the last opening only, and the
// thread notes the count at which it began (the count at the look before the file shrank).
// The file can begin with silence the device wrote while it was still paused, before the output
// started it: those frames were never counted. The thread also works out how many they were, as
// the most by which the file was ever longer than the frames counted since the file began: a
// buffer is counted before it is written, so the file is never ahead by more than that.
class DeviceTimeline {
 public:
  DeviceTimeline(const audio::AudioOutput& output, fs::path file, std::size_t frame_bytes)
      : output_(output), file_(std::move(file)), frame_bytes_(frame_bytes), thread_([this] { watch(); }) {}
  ~DeviceTimeline() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  struct Taken {
    Clock::time_point at;
    Clock::time_point buffer_at;  // when the buffer holding the frame was mixed
    std::chrono::duration<double> uncertainty;  // half the time between the two looks
  };
  // The instant the device took the file's frame `frame`; nothing when no look bracketed its
  // buffer or the device wrote it before it was started.
  std::optional<Taken> instant_of(std::uint64_t frame, double rate) const {
    std::lock_guard lock(mutex_);
    if (frame < uncounted_) return std::nullopt;
    const std::uint64_t counted = frame - uncounted_ + file_began_;
    for (const Change& change : changes_) {
      if (counted < change.before || counted >= change.after) continue;
      const auto gap = change.first_after - change.last_before;
      const auto into = std::chrono::duration<double>(double(counted - change.before) / rate);
      const Clock::time_point mixed = change.last_before + gap / 2;
      return Taken{mixed + std::chrono::duration_cast<Clock::duration>(into), mixed,
                   std::chrono::duration<double>(gap) / 2};
    }
    return std::nullopt;
  }
  std::uint64_t uncounted_frames() const {
    std::lock_guard lock(mutex_);
    return uncounted_;
  }

 private:
  struct Change {
    std::uint64_t before = 0, after = 0;  // the count at the two looks
    Clock::time_point last_before, first_after;
  };
  void watch() {
    std::uint64_t count = output_.frames_taken();
    Clock::time_point looked = Clock::now();
    while (!stop_) {
      std::this_thread::sleep_for(200us);
      const std::uint64_t now_count = output_.frames_taken();
      const Clock::time_point now = Clock::now();
      std::error_code error;
      const std::uintmax_t written = fs::file_size(file_, error) / frame_bytes_;
      const bool steady = output_.frames_taken() == now_count;
      std::lock_guard lock(mutex_);
      if (!error && written < last_written_) {
        // The device was closed at the last look (a look every 0.2 ms, a buffer every 85 ms).
        file_began_ = count;
        uncounted_ = 0;
      }
      if (!error) last_written_ = written;
      if (steady && !error && written > now_count - file_began_) {
        uncounted_ = std::max<std::uint64_t>(uncounted_, written - (now_count - file_began_));
      }
      if (now_count != count) {
        changes_.push_back({count, now_count, looked, now});
        count = now_count;
      }
      looked = now;
    }
  }

  const audio::AudioOutput& output_;
  const fs::path file_;
  const std::size_t frame_bytes_;
  mutable std::mutex mutex_;
  std::vector<Change> changes_;
  std::uint64_t uncounted_ = 0;
  std::uint64_t file_began_ = 0;
  std::uint64_t last_written_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::vector<float> read_floats(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The first frame of each sound that follows at least a fifth of a second of quiet.
std::vector<std::uint64_t> onsets(const std::vector<float>& samples, std::uint16_t channels, double rate) {
  std::vector<std::uint64_t> found;
  std::uint64_t quiet = std::uint64_t(rate);
  for (std::uint64_t f = 0; f < samples.size() / channels; ++f) {
    if (std::fabs(samples[f * channels]) < 0.02f) {
      ++quiet;
      continue;
    }
    if (quiet >= std::uint64_t(0.2 * rate)) found.push_back(f);
    quiet = 0;
  }
  return found;
}

TEST(PlaybackSoundTest, BeepsSoundAtTheirClockTimesAcrossASeekAndPausedIsSilent) {
  ASSERT_FALSE(platform::testing::start_xvfb().empty());
  testing::ScopedStateDir state_dir("tavio-playback-sound");
  const fs::path sound = state_dir.path() / "device.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", sound.c_str(), 1);
  auto loop = platform::EventLoop::create();
  ASSERT_TRUE(loop.ok()) << loop.error();

  enum class Step { Loading, Filling, FirstBeep, AfterSeek, Paused, Closing };
  Step step = Step::Loading;
  Clock::time_point step_began = Clock::now();
  const Clock::time_point give_up = Clock::now() + 60s;
  std::unique_ptr<DeviceTimeline> device;
  std::vector<present::PlaybackClock> clocks;
  double rate = 0;
  std::uint16_t channels = 0;
  double shown_after_seek = std::nan("");
  double paused_at = std::nan("");
  // The device's count when it was first seen closed after the pause and when the window
  // closed, and whether the device was open then.
  std::optional<std::uint64_t> taken_when_closed;
  std::uint64_t taken_at_close = 0;
  bool open_at_close = true;
  bool timed_out = false;
  {
    LaunchOptions options;
    options.open_path = testing::sample_document();
    options.start_time = kBeepAt1039 - 1.5;
    App app(std::move(options));
    testing::AppDriver driver(app, [&](App& app, platform::EventLoop&) {
      const auto now = Clock::now();
      if (app.document) {
        const present::PlaybackClock& clock = app.document->clock;
        if (clocks.empty() || clocks.back().anchor != clock.anchor || clocks.back().base != clock.base ||
            clocks.back().paused != clock.paused) {
          clocks.push_back(clock);
        }
      }
      const auto go = [&](Step next) {
        step = next;
        step_began = now;
      };
      if (now > give_up && step != Step::Closing) {
        timed_out = true;
        testing::push_close_request(*app.main_window);
        go(Step::Closing);
        return;
      }
      switch (step) {
        case Step::Loading:
          if (app.document && app.audio) {
            rate = app.audio->output_rate();
            channels = app.audio->output_channels();
            device = std::make_unique<DeviceTimeline>(*app.audio, sound, channels * sizeof(float));
            go(Step::Filling);
          }
          break;
        case Step::Filling:
          // Paused a moment, so that the group's sound is decoded around the playhead.
          if (now - step_began > 1500ms) {
            push_action(app, *app.main_window, action::TogglePlayPause{});
            go(Step::FirstBeep);
          }
          break;
        case Step::FirstBeep:
          if (!app.document->clock.paused && app.document->clock.now() > kBeepAt1039 + 0.8) {
            push_action(app, *app.main_window, action::SeekTo{kBeepAt1038 - 1.2});
            go(Step::AfterSeek);
          }
          break;
        case Step::AfterSeek:
          // Paused halfway through the 0.4 s beep: the rest of it must not sound.
          if (app.document->clock.now() < kBeepAt1039 && app.document->clock.now() > kBeepAt1038 + 0.2) {
            push_action(app, *app.main_window, action::TogglePlayPause{});
            go(Step::Paused);
          }
          break;
        case Step::Paused:
          if (app.document->clock.paused && std::isnan(paused_at)) paused_at = app.document->clock.base;
          if (app.document->clock.paused && !taken_when_closed && !app.audio->device_open()) {
            taken_when_closed = app.audio->frames_taken();
          }
          // The picture follows the paused playhead: the onboard group shows its frame.
          if (!app.document->sessions.empty()) shown_after_seek = app.document->sessions[0].shown_time;
          // The device closes a moment after the pause.
          if (now - step_began > 800ms &&
              ((std::fabs(shown_after_seek - paused_at) < 1.0 / 30 + 1e-3 && taken_when_closed &&
                now - step_began > 2500ms) ||
               now - step_began > 8s)) {
            taken_at_close = app.audio->frames_taken();
            open_at_close = app.audio->device_open();
            testing::push_close_request(*app.main_window);
            go(Step::Closing);
          }
          break;
        case Step::Closing: break;
      }
    });
    ::testing::internal::CaptureStdout();
    const base::Status status = (*loop)->run(driver);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(status.ok()) << status.error();
    if (device) device->stop();
  }
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_FALSE(timed_out);
  ASSERT_TRUE(device);
  ASSERT_EQ(channels, 2u);

  // Where the clock stood at an instant. A paused clock keeps the anchor of its playing time:
  // it took over when the clock before it reached its position.
  std::vector<Clock::time_point> took_over;
  for (std::size_t i = 0; i < clocks.size(); ++i) {
    const present::PlaybackClock& c = clocks[i];
    if (i == 0) {
      took_over.push_back(Clock::time_point::min());
    } else if (c.paused && !clocks[i - 1].paused && clocks[i - 1].rate > 0) {
      const present::PlaybackClock& before = clocks[i - 1];
      took_over.push_back(before.anchor + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>((c.base - before.base) / before.rate)));
    } else {
      took_over.push_back(c.anchor);
    }
  }
  const auto clock_at = [&](Clock::time_point at) {
    double reading = std::nan("");
    for (std::size_t i = 0; i < clocks.size(); ++i) {
      if (took_over[i] <= at) reading = clocks[i].now(at);
    }
    return reading;
  };
  const std::vector<float> samples = read_floats(sound);
  const std::vector<std::uint64_t> beeps = onsets(samples, channels, rate);
  ASSERT_EQ(beeps.size(), 2u) << "sounds heard: " << ::testing::PrintToString(beeps);

  const double expected[] = {kBeepAt1039, kBeepAt1038};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto taken = device->instant_of(beeps[std::size_t(i)], rate);
    ASSERT_TRUE(taken);
    const double heard_at = clock_at(taken->at);
    ::testing::Test::RecordProperty(i == 0 ? "beep_offset_ms" : "beep_after_seek_offset_ms",
                                    std::to_string((heard_at - expected[i]) * 1000));
    EXPECT_NEAR(heard_at, expected[i], kTolerance) << "watch uncertainty " << taken->uncertainty.count() * 1000
                                                    << " ms, frames written before the start "
                                                    << device->uncounted_frames();
  }

  // Nothing after the pause: every buffer mixed once the clock stopped is silent, although the
  // beep it stopped in had not ended; and once the device has closed (a moment after the pause)
  // it takes no buffer at all.
  ASSERT_TRUE(clocks.back().paused);
  const Clock::time_point paused = took_over.back();
  std::uint64_t loud_after_pause = 0;
  for (std::uint64_t f = beeps[1]; f < samples.size() / channels; ++f) {
    const auto taken = device->instant_of(f, rate);
    if (!taken || taken->buffer_at < paused) continue;
    if (samples[f * channels] != 0.0f || samples[f * channels + 1] != 0.0f) ++loud_after_pause;
  }
  EXPECT_FALSE(open_at_close);
  ASSERT_TRUE(taken_when_closed);
  EXPECT_EQ(taken_at_close, *taken_when_closed);
  EXPECT_LT(paused_at, kBeepAt1038 + 0.4);
  EXPECT_EQ(loud_after_pause, 0u);
  // The picture moved with the sound: the frame shown at the pause is the playhead's.
  EXPECT_NEAR(shown_after_seek, paused_at, 1.0 / 30 + 1e-3);
}

}  // namespace
}  // namespace tavio

