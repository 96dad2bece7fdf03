// The decoding pipeline of a media group against what it is built on and against its peers:
// frames per second delivered to a consumer that takes every frame, as a share of the bare
// track reader's; and the time from a seek to its first frame, at 4K and 1080p, against one
// long-lived libav reader in this process seeking to the same targets and decoding to the
// frame (the fair peer), and against `ffmpeg -ss T -i FILE -frames:v 1 -f null -` (a process
// per seek, whose start-up alone dwarfs a seek).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <latch>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/child_run.h"
#include "bench/support/libav_seeker.h"
#include "media-ffmpeg/frame_source.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "present/pipeline/decode_pipeline.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace present;

constexpr double kStart = 1718000000.0;
constexpr double kSeconds = 10;

// 4K H.264 at 30 fps with a key frame every second; noise keeps the bit rate near that of
// camera footage.
std::string clip_4k() {
  return media::test::ffmpeg_fixture(
      "mp4", {"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=10", "-vf", "noise=alls=8:allf=t",
              "-c:v", "libx264", "-preset", "veryfast", "-b:v", "60M", "-g", "30", "-pix_fmt", "yuv420p"});
}

// 1080p H.264 at 30 fps, a key frame every second, at a camera's bit rate.
std::string clip_1080p() {
  return media::test::ffmpeg_fixture(
      "mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10", "-vf", "noise=alls=8:allf=t",
              "-c:v", "libx264", "-preset", "veryfast", "-b:v", "16M", "-g", "30", "-pix_fmt", "yuv420p"});
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor time of the whole process so far (every thread, user and system), in seconds: on a
// busy machine a steadier measure of the work than the wall clock.
double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long bare_reader_frames(const std::string& path) {
  auto decoder = media::open_decoder(path);
  if (!decoder) throw std::runtime_error(decoder.error().display());
  auto reader = (*decoder)->open_track_reader(0);
  if (!reader) throw std::runtime_error(reader.error().display());
  long frames = 0;
  for (;;) {
    auto frame = (*reader)->next_frame();
    if (!frame) throw std::runtime_error(frame.error().display());
    if (!*frame) return frames;
    benchmark::DoNotOptimize((*frame)->storage.get());
    ++frames;
  }
}

// One group of one span, its pipeline on a thread of its own, driven as the application does.
class Group {
 public:
  Group(const std::string& path, bool start_active) {
    MediaGroupPlan job;
    job.label = "bench";
    MediaSpan span;
    span.path = path;
    span.start = kStart;
    span.duration = kSeconds;
    job.spans.push_back(span);
    auto wake = std::make_shared<base::Doorbell>();
    auto command_channel = base::make_channel<DecodeCommand>(0, wake);
    capacity_ = frame_channel_capacity(job);
    auto frame_channel = base::make_channel<FrameMessage>(capacity_, wake);
    commands_ = std::move(command_channel.sender);
    frames_ = std::move(frame_channel.receiver);
    DecodePipelineEnds ends{new_shared_offsets(1), slot_, std::move(frame_channel.sender),
                            std::move(command_channel.receiver), std::make_shared<std::latch>(1), stop_,
                            start_active, new_span_failures(), std::move(wake)};
    thread_ = std::thread([job = std::move(job), ends = std::move(ends)]() mutable {
      (void)start_decode_pipeline(std::move(job), std::move(ends));
    });
  }
  ~Group() {
    stop_->store(true);
    commands_.reset();
    frames_.reset();
    thread_.join();
  }

  void send(const DecodeCommand& command) {
    record_in_seek_slot(*slot_, command);
    commands_.try_send(command);
  }

  // The next message of the generation, older ones skipped.
  FrameMessage next_of(std::uint64_t generation) {
    while (true) {
      auto message = frames_.recv();
      if (!message) throw std::runtime_error("the pipeline ended");
      if (message->generation >= generation) return std::move(*message);
    }
  }

  base::Receiver<FrameMessage>& frames() { return frames_; }

  // Waits until the pipeline has filled its channel and so stopped decoding, as under a paused
  // playhead.
  void wait_until_full() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (frames_.size() < capacity_ && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  SeekSlot slot_ = new_seek_slot();
  StopFlag stop_ = new_stop_flag();
  std::size_t capacity_ = 0;
  base::Sender<DecodeCommand> commands_;
  base::Receiver<FrameMessage> frames_;
  std::thread thread_;
};

// Each iteration plays the whole file through the pipeline, then reads it with the bare track
// reader; the best run of each is compared, so both face the same load on the machine. The
// processor time per frame of each is reported beside.
void BM_Throughput4k(benchmark::State& state) {
  const std::string path = clip_4k();
  double ours = 0, bare = 0, ours_cpu = 1e9, bare_cpu = 1e9;
  const long frames = bare_reader_frames(path);  // also warms the file cache
  for (auto _ : state) {
    const double cpu_start = process_cpu_seconds();
    const auto start = Clock::now();
    long delivered = 0;
    {
      Group group(path, true);
      FrameMessage message;
      while (delivered < frames &&
             group.frames().recv_for(message, std::chrono::seconds(60)) == base::RecvStatus::Received) {
        benchmark::DoNotOptimize(message.storage.get());
        ++delivered;
      }
    }
    ours = std::max(ours, double(delivered) / seconds_since(start));
    ours_cpu = std::min(ours_cpu, (process_cpu_seconds() - cpu_start) / double(delivered));
    state.PauseTiming();
    const double bare_cpu_start = process_cpu_seconds();
    const auto bare_start = Clock::now();
    const long read = bare_reader_frames(path);
    bare = std::max(bare, double(read) / seconds_since(bare_start));
    bare_cpu = std::min(bare_cpu, (process_cpu_seconds() - bare_cpu_start) / double(read));
    state.ResumeTiming();
  }
  state.counters["frames"] = double(frames);
  state.counters["pipeline_fps"] = ours;
  state.counters["reader_fps"] = bare;
  state.counters["ratio"] = bare > 0 ? ours / bare : 0;
  state.counters["pipeline_cpu_ms_per_frame"] = ours_cpu * 1000;
  state.counters["reader_cpu_ms_per_frame"] = bare_cpu * 1000;
}

// Wall time of `ffmpeg -ss T -i FILE -frames:v 1 -f null -`.
double ffmpeg_first_frame(const std::string& path, double seconds) {
  const auto start = Clock::now();
  if (!media::test::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-ss", std::to_string(seconds), "-i", path,
                         "-frames:v", "1", "-f", "null", "-"})) {
    throw std::runtime_error("ffmpeg failed");
  }
  return seconds_since(start);
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(std::lround(q * double(values.size() - 1)))];
}

// A hundred random targets, each sought by the pipeline and by the long-lived libav reader in
// turn, so that both face the same load. The pipeline sits paused with a full channel before
// each seek of either, as under a paused playhead, and each seek is timed until its first frame arrives; the
// peer's is timed until it has decoded the frame at the target. The first twenty targets are
// also timed with a new ffmpeg process each.
void seek_to_first_frame(benchmark::State& state, const std::string& path) {
  std::mt19937 random(26);
  std::uniform_real_distribution<double> within(0.0, kSeconds - 0.1);
  std::vector<double> targets(100);
  for (double& t : targets) t = within(random);
  for (auto _ : state) {
    std::vector<double> ours, peer, command_line;
    {
      Group group(path, false);
      bench_support::LibavSeeker seeker(path);
      std::uint64_t generation = 1;
      group.send(ResumeCommand{kStart, generation});
      group.next_of(generation);
      for (double t : targets) {
        group.wait_until_full();
        auto start = Clock::now();
        group.send(SeekCommand{kStart + t, ++generation});
        benchmark::DoNotOptimize(group.next_of(generation).storage.get());
        ours.push_back(seconds_since(start));
        group.wait_until_full();  // the pipeline's decoding ahead is not the peer's load
        start = Clock::now();
        benchmark::DoNotOptimize(seeker.frame_at(t));
        peer.push_back(seconds_since(start));
      }
    }
    state.PauseTiming();
    for (std::size_t k = 0; k < 20; ++k) command_line.push_back(ffmpeg_first_frame(path, targets[k]));
    state.ResumeTiming();
    state.counters["median_ms"] = quantile(ours, 0.5) * 1000;
    state.counters["p95_ms"] = quantile(ours, 0.95) * 1000;
    state.counters["libav_median_ms"] = quantile(peer, 0.5) * 1000;
    state.counters["libav_p95_ms"] = quantile(peer, 0.95) * 1000;
    state.counters["ratio_median"] = quantile(ours, 0.5) / quantile(peer, 0.5);
    state.counters["ratio_p95"] = quantile(ours, 0.95) / quantile(peer, 0.95);
    state.counters["ffmpeg_cli_median_ms"] = quantile(command_line, 0.5) * 1000;
  }
  std::fprintf(stderr, "load average %s\n", bench_support::load_average().c_str());
}

void BM_SeekToFirstFrame4k(benchmark::State& state) { seek_to_first_frame(state, clip_4k()); }
void BM_SeekToFirstFrame1080p(benchmark::State& state) { seek_to_first_frame(state, clip_1080p()); }

BENCHMARK(BM_Throughput4k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SeekToFirstFrame4k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SeekToFirstFrame1080p)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
