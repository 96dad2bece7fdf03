// Encoding 300 frames of 1080p BGRA to H.264 through the MP4 writer, against the ffmpeg
// command line fed the same raw frames through a pipe, with the same preset and bit rate.
// Prints both times and their ratio (ffmpeg's time over the writer's: 1.0 means as fast).

#include "media-ffmpeg/mp4_writer.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

// The process's environment, passed to posix_spawnp so ffmpeg runs with the same variables as this
// benchmark.
extern char** environ;

namespace {

// Frames are 8,294,400 bytes each; the 300 frames cycle through 30 pictures, each sent ten times,
// making 10 s at 30 fps.
constexpr std::uint32_t kWidth = 1920, kHeight = 1080, kFrames = 300, kDistinct = 30, kBitrate = 8'000'000;

// A picture like an export's: a moving gradient, moving blocks and some grain, so the encoder
// has motion and detail to work on. Thirty distinct frames are cycled.
const std::vector<std::vector<std::uint8_t>>& frames() {
  // Built once and kept for the program's life: 248,832,000 bytes that both benchmarks feed
  // unchanged.
  static const auto made = [] {
    std::vector<std::vector<std::uint8_t>> all(kDistinct);
    std::uint32_t seed = 12345;
    for (std::uint32_t f = 0; f < kDistinct; ++f) {
      auto& px = all[f];
      px.resize(std::size_t{kWidth} * kHeight * 4);
      for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
          // One 32-bit linear congruential step per pixel (unsigned wrap-around is defined); the
          // top four bits give grain from 0 to 15.
          seed = seed * 1664525u + 1013904223u;
          const std::uint8_t grain = static_cast<std::uint8_t>(seed >> 28);
          std::uint8_t* p = px.data() + (std::size_t{y} * kWidth + x) * 4;
          // A cell of 160 × 120 px is a block when its column plus row is a multiple of five;
          // adding 12 px per frame to x shifts the pattern along x.
          const bool block = ((x + f * 12) / 160 + y / 120) % 5 == 0;
          // Bytes go in B, G, R, A order for the bgra input; the casts keep the low 8 bits, so x =
          // 1900 at frame 29 gives 237 + 116 = 353, stored as 97 plus grain.
          p[0] = static_cast<std::uint8_t>((x / 8 + f * 4) + grain);
          p[1] = static_cast<std::uint8_t>(block ? 220 : y / 5 + grain);
          p[2] = static_cast<std::uint8_t>(block ? 40 : (x + y) / 12 + f * 2);
          p[3] = 255;
        }
      }
    }
    return all;
  }();
  return made;
}

// Shortest run of each, left at the maximum while no iteration completes; main prints only when
// both were set.
double best_writer = std::numeric_limits<double>::max();
double best_cli = std::numeric_limits<double>::max();

std::filesystem::path out_path(const char* name) { return std::filesystem::temp_directory_path() / name; }

void BM_WriterH264(benchmark::State& state) {
  // Built before the first iteration so generating the frames is not part of any timed run.
  frames();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto w = media::create_mp4_writer(out_path("tavio-bench-writer.mp4").string(),
                                      {kWidth, kHeight, 30, 1, kBitrate, media::kCodecH264}, std::nullopt);
    if (!w.ok()) {
      state.SkipWithError(w.error().display().c_str());
      return;
    }
    for (std::uint32_t i = 0; i < kFrames; ++i) {
      if (!w->write_video_frame(frames()[i % kDistinct], kWidth * 4).ok()) state.SkipWithError("write failed");
    }
    if (!std::move(*w).finalize().ok()) state.SkipWithError("finalize failed");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    best_writer = std::min(best_writer, s);
  }
  // The 300 frames are divided by the measured time, giving encoded frames per second.
  state.counters["fps"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FfmpegCliH264(benchmark::State& state) {
  frames();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    const std::vector<std::string> args = {
        "ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", fmt::format("{}x{}", kWidth, kHeight),
        "-r", "30", "-i", "-", "-c:v", "libx264", "-preset", "veryfast", "-b:v", std::to_string(kBitrate),
        "-pix_fmt", "yuv420p", out_path("tavio-bench-cli.mp4").string()};
    std::vector<char*> argv;
    // posix_spawnp takes char* const*, hence the cast; the strings live in args through the spawn,
    // and the list ends with nullptr.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the read end becomes stdin and the write end is closed, so only this process's
    // close ends ffmpeg's input.
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawned != 0) {
      close(fds[1]);
      state.SkipWithError("ffmpeg could not be started");
      return;
    }
    for (std::uint32_t i = 0; i < kFrames; ++i) {
      const auto& f = frames()[i % kDistinct];
      // write may accept only part of a frame, so the loop resumes at offset done until all
      // 8,294,400 bytes are sent.
      for (std::size_t done = 0; done < f.size();) {
        const ssize_t n = write(fds[1], f.data() + done, f.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    }
    // Closing the write end ends ffmpeg's input; waiting for it keeps the encode of the last
    // frames and the file's finish inside the time.
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("ffmpeg failed");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    best_cli = std::min(best_cli, s);
  }
  state.counters["fps"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  // Three rounds, each running both, so that a change in the machine's load touches both alike.
  for (int round = 1; round <= 3; ++round) {
    // Registration order gives writer, ffmpeg, writer, ffmpeg and so on, one iteration each, timed
    // by the benchmarks themselves.
    benchmark::RegisterBenchmark(fmt::format("BM_WriterH264/round:{}", round).c_str(), BM_WriterH264)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    benchmark::RegisterBenchmark(fmt::format("BM_FfmpegCliH264/round:{}", round).c_str(), BM_FfmpegCliH264)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (best_writer < std::numeric_limits<double>::max() && best_cli < std::numeric_limits<double>::max()) {
    std::printf("best of 3: writer %.2f s, ffmpeg command line %.2f s, ratio (ffmpeg / writer) %.2f\n", best_writer,
                best_cli, best_cli / best_writer);
  }
  std::filesystem::remove(out_path("tavio-bench-writer.mp4"));
  std::filesystem::remove(out_path("tavio-bench-cli.mp4"));
  return 0;
}
