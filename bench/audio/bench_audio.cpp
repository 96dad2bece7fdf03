// The audio engine's two costs while playing:
// - mixing: mix_into of 16 stereo groups into one 1024-frame device buffer at 48 kHz, as a share
//   of the 21.3 ms that buffer lasts (target: at most 2 %);
// - decoding: the CPU time one decode thread spends per second of AAC it keeps buffered, as a
//   share of one core (target: at most 5 %). The thread's rounds run at 5 ms steps of a
//   simulated clock, so the figure holds the work and none of the sleeping.
// And what keeping the device closed while paused costs a play and a pause (SDL's dummy driver,
// as in CI): from the play to the device's first buffer taken, on the device still open or on
// one opened again; and the pause itself (the closing happens on the output's own thread).

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "audio/decode_loop.h"
#include "audio/mixer.h"
#include "audio/output.h"
#include "media-ffmpeg/tests/fixtures.h"

namespace {

using audio::AudioTrackBuffer;
using audio::PlaybackClock;
using audio::SteadyInstant;

constexpr double kT = 1'718'000'000.0;
constexpr double kRate = 48000;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_Mix16StereoGroups(benchmark::State& state) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
  std::vector<AudioTrackBuffer> buffers(16);
  std::vector<const AudioTrackBuffer*> views;
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    AudioTrackBuffer& b = buffers[i];
    b.rate = kRate;
    b.channels = 2;
    b.start = kT - 0.3 - 0.001 * double(i);  // a window 0.3 s behind and 0.6 s ahead
    b.samples.resize(std::size_t(0.9 * kRate) * 2);
    for (float& s : b.samples) s = noise(random);
    views.push_back(&b);
  }
  PlaybackClock clock;
  clock.anchor = SteadyInstant{} + std::chrono::seconds(1);
  clock.base = kT;
  clock.paused = false;
  std::vector<float> out(1024 * 2);
  double seconds = 0;
  const double cpu_begin = thread_cpu_seconds();
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    audio::mix_into(out, 2, kRate, clock, views, clock.anchor + std::chrono::milliseconds(100));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    benchmark::DoNotOptimize(out.data());
  }
  // Wall time is what the device waits for; CPU time is the same on a machine that is not
  // busy with other work.
  const double buffer_seconds = 1024.0 / kRate;
  const double calls = double(state.iterations());
  state.counters["wall_share_%"] = 100.0 * seconds / calls / buffer_seconds;
  state.counters["cpu_share_%"] = 100.0 * (thread_cpu_seconds() - cpu_begin) / calls / buffer_seconds;
}
BENCHMARK(BM_Mix16StereoGroups);

void BM_DecodeThreadPerSecondOfAac(benchmark::State& state) {
  const double play_seconds = 60;
  const std::string aac = media::test::ffmpeg_fixture(
      "m4a", {"-f", "lavfi", "-i", "anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=70", "-ac", "2",
              "-c:a", "aac", "-b:a", "192k"});
  double cpu = 0;
  double played = 0;
  for (auto _ : state) {
    auto mixer = std::make_shared<audio::MixerState>(kRate, 2, SteadyInstant{});
    auto track = std::make_shared<audio::SharedTrackBuffer>(kRate, 2);
    audio::DecodeLoop loop(audio::AudioSource("bench", {present::AudioFilePlan{aac, 0, kT, 70.0}}, nullptr), track,
                           mixer, audio::open_audio_reader_callback);
    PlaybackClock clock;
    clock.base = kT + 1;
    clock.paused = false;
    clock.seek_generation = 1;
    mixer->set_clock(clock);
    const double begin = thread_cpu_seconds();
    SteadyInstant at{};
    for (int round = 0; round < int(play_seconds / 0.005); ++round) {
      loop.round(at);
      at += std::chrono::milliseconds(5);
    }
    cpu += thread_cpu_seconds() - begin;
    played += play_seconds;
  }
  state.counters["core_share_%"] = 100.0 * cpu / played;
}
BENCHMARK(BM_DecodeThreadPerSecondOfAac)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arg 0: each play comes within `close_after` of the pause (the open device resumes); arg 1:
// after the device has closed (it is opened again).
void BM_PlayStartAndPauseOfTheDevice(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const bool reopen = state.range(0) == 1;
  audio::OutputOptions options;
  if (reopen) options.close_after = std::chrono::milliseconds(0);
  auto output = audio::AudioOutput::open_with(options);
  if (!output) {
    state.SkipWithError("no audio device");
    return;
  }
  std::vector<double> start_ms, pause_ms;
  PlaybackClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    while (reopen && output->device_open()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    state.ResumeTiming();
    const auto begin = std::chrono::steady_clock::now();
    clock.play(begin);
    const std::uint64_t taken = output->frames_taken();
    output->set_clock(clock);
    while (output->frames_taken() == taken) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const auto playing = std::chrono::steady_clock::now();
    clock.pause(playing);
    output->set_clock(clock);
    const auto paused = std::chrono::steady_clock::now();
    start_ms.push_back(std::chrono::duration<double, std::milli>(playing - begin).count());
    pause_ms.push_back(std::chrono::duration<double, std::milli>(paused - playing).count());
  }
  std::sort(start_ms.begin(), start_ms.end());
  std::sort(pause_ms.begin(), pause_ms.end());
  state.counters["play_to_first_buffer_median_ms"] = start_ms[start_ms.size() / 2];
  state.counters["play_to_first_buffer_max_ms"] = start_ms.back();
  state.counters["pause_median_ms"] = pause_ms[pause_ms.size() / 2];
  state.counters["pause_max_ms"] = pause_ms.back();
}
BENCHMARK(BM_PlayStartAndPauseOfTheDevice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
