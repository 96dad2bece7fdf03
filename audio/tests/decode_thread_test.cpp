#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/tests/window_support.h"

namespace audio::test {
namespace {

using namespace std::chrono_literals;

// A decode thread on a real clock whose waits between rounds are counted.
class CountedThread {
 public:
  explicit CountedThread(const std::vector<present::AudioFilePlan>& files)
      : mixer(std::make_shared<MixerState>(kRate, 2, std::chrono::steady_clock::now())),
        track(std::make_shared<SharedTrackBuffer>(kRate, 2)) {
    DecodeTiming timing;
    timing.wait = [this](const base::Doorbell& bell, std::uint64_t seen, std::chrono::nanoseconds timeout) {
      bell.wait_past(seen, timeout);
      wakeups.fetch_add(1);
    };
    thread = std::thread([this, files, timing] {
      run_decode_thread(AudioSource("group", files, nullptr), track, mixer, cancel, open_audio_reader_callback,
                        timing);
    });
  }
  ~CountedThread() { stop(); }

  void stop() {
    cancel.store(true);
    mixer->changes->ring();
    if (thread.joinable()) thread.join();
  }
  // Stands (or plays) at `media_time` as a new seek.
  void seek(double media_time, bool paused) {
    clock = playing_from(media_time, std::chrono::steady_clock::now(), clock.seek_generation + 1);
    clock.paused = paused;
    mixer->set_clock(clock);
  }
  // Whether the window reaches from `from` to `to` within a generous time.
  bool covers_soon(double from, double to) const {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < give_up) {
      {
        std::lock_guard lock(track->mutex);
        const AudioTrackBuffer& b = track->buffer;
        if (b.frames() > 0 && b.start <= from && b.end() >= to) return true;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // How many times the thread woke during `span`.
  std::uint64_t wakeups_during(std::chrono::milliseconds span) {
    const std::uint64_t before = wakeups.load();
    std::this_thread::sleep_for(span);
    return wakeups.load() - before;
  }

  std::shared_ptr<MixerState> mixer;
  std::shared_ptr<SharedTrackBuffer> track;
  std::atomic<bool> cancel{false};
  std::atomic<std::uint64_t> wakeups{0};
  PlaybackClock clock;
  std::thread thread;
};

TEST(DecodeThread, AStandingPlayheadSleepsUntilTheClockChangesAndAStopWakesIt) {
  const std::string a = ramp_wav(0.25, 30.0);
  CountedThread t({file(a, 0, kT, 30.0)});

  // Paused: the window fills around the playhead, then the thread sleeps.
  t.seek(kT + 2, true);
  ASSERT_TRUE(t.covers_soon(kT + 2, kT + 2.6));
  std::this_thread::sleep_for(50ms);
  EXPECT_LE(t.wakeups_during(500ms), 1u);

  // A seek while paused wakes it: the window moves to the new playhead.
  t.seek(kT + 20, true);
  EXPECT_TRUE(t.covers_soon(kT + 20, kT + 20.6));
  std::this_thread::sleep_for(50ms);
  EXPECT_LE(t.wakeups_during(300ms), 1u);

  // Playing: rounds follow one another and the window keeps ahead of the moving playhead.
  t.seek(kT + 5, false);
  std::this_thread::sleep_for(400ms);
  const double playhead = t.clock.now();
  EXPECT_TRUE(t.covers_soon(playhead, playhead + 0.5));
  EXPECT_GE(t.wakeups_during(200ms), 10u);

  // Paused again (not a seek): quiet once more.
  t.clock.pause();
  t.mixer->set_clock(t.clock);
  std::this_thread::sleep_for(50ms);
  EXPECT_LE(t.wakeups_during(500ms), 1u);

  // A stop rings the bell: the thread ends long before its safety time-out.
  const auto begin = std::chrono::steady_clock::now();
  t.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
}

}  // namespace
}  // namespace audio::test
