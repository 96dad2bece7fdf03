// Playing a 1080p30 clip in the application's window on a private X server: the frames its
// media pane presents per second over 20 seconds of play at 1x, against the clip's rate; and
// 100 seeks to random instants while paused: the time from the seek to the first frame of the
// new instant shown, against `ffmpeg -ss T -i FILE -frames:v 1 -f null -` of the same instants.
//
// The document is the sample race with its onboard clip made again at 1920x1080 (40 seconds of
// it, cached in the temporary folder).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/child_run.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "bench/support/quiet_stdout.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/tests/support/app_driver.h"
#include "tavio/platform/tests/support/xvfb.h"
#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_media.h"
#include "tools/sample_race/sample_video.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench_support::seconds_since;

// Sets both the number of frames written for the remade clip and the range of the random seek
// targets, which stay half a second inside each end of it.
constexpr double kClipSeconds = 40.0;
// Key of the playback session whose presented count and shown generation the run reads.
constexpr const char* kOnboard = "MediaGroup_onboard";

struct Race1080 {
  fs::path document;
  fs::path clip;
  // Added to each clip-relative target so that seeks are made on the document's clock.
  double clip_start = 0;  // data-clock time of its first frame
};

// The sample race beside a media folder whose onboard clip is 1920x1080 at 29.97 frames/s.
std::optional<Race1080> race_with_1080p_clip() {
  // A fixed folder, so the clip is made once and every later run reuses it.
  const fs::path dir = fs::temp_directory_path() / "tavio-bench-playback";
  const fs::path samples = fs::path(TAVIO_SOURCE_DIR) / "samples";
  const tools::SimRegatta regatta = tools::simulate_regatta();
  tools::SampleClip clip = tools::plan_sample_media(regatta).onboard;
  clip.width = 1920;
  clip.height = 1080;
  // At 29.97 frames/s, 40 × 29.97 = 1198.8, which rounds to 1199 frames.
  clip.frames = static_cast<std::uint32_t>(std::lround(kClipSeconds * tools::kClipRateNum / tools::kClipRateDen));
  clip.video_bitrate = 8'000'000;
  Race1080 race{dir / "race.tvd3", dir / "media" / clip.name, clip.start};
  // The clip under its final name marks a finished folder; it is written under another name and
  // renamed only after success, so an interrupted write never passes this check.
  if (fs::exists(race.clip)) return race;
  fs::create_directories(dir / "media");
  fs::copy_file(samples / "race.tvd3", race.document, fs::copy_options::overwrite_existing);
  for (const char* other : {"VID_360_0007.MP4", "IMG_0815.JPG"}) {
    fs::copy_file(samples / "media" / other, dir / "media" / other, fs::copy_options::overwrite_existing);
  }
  const fs::path partial = dir / "media" / "partial.mp4";
  // The clip is drawn from the first simulated boat; `at(0)` throws if the regatta has none.
  if (auto status = tools::write_sample_clip(clip, regatta.boats.at(0), partial); !status.ok()) {
    std::fprintf(stderr, "clip: %s\n", status.error().c_str());
    return std::nullopt;
  }
  fs::rename(partial, race.clip);
  return race;
}

using bench_support::QuietStdout;

// Returns null before a document is open, or when no session has the onboard key.
const PlaybackSession* onboard_session(const App& app) {
  if (!app.document) return nullptr;
  for (const PlaybackSession& session : app.document->sessions) {
    if (session.key == kOnboard) return &session;
  }
  return nullptr;
}

struct PlaybackFigures {
  double presented_per_second = 0;
  // Kept in the order of the targets.
  std::vector<double> seeks;  // seconds from each seek to its first frame shown
};

// One application: opens the race, plays 20 s from two seconds into the clip, pauses, then
// seeks to each target and waits for its frame.
std::optional<PlaybackFigures> play_and_seek(const Race1080& race, const std::vector<double>& targets) {
  QuietStdout quiet;
  auto loop = platform::EventLoop::create(false);
  if (!loop) return std::nullopt;
  App app(LaunchOptions{}, AppState{});
  // Advanced by the driver's callback on each turn of the loop: each case returns early until its
  // condition holds, so at most one step is taken per turn.
  enum class Step { Open, Picture, Settle, Play, Pause, Seek, Done } step = Step::Open;
  PlaybackFigures figures;
  Clock::time_point mark;
  std::uint64_t presented_at_play = 0;
  std::uint64_t generation = 0;
  std::size_t next_target = 0;
  // Past this, the loop is exited with the step short of Done, and the run reports nothing.
  const auto deadline = Clock::now() + std::chrono::minutes(5);
  // Records the clock's seek generation after the seek, so that `landed` ignores frames still
  // shown from an earlier seek; the timer starts here.
  auto seek_to = [&](App& a, double t) {
    seek_playback(a, t);
    generation = a.document->clock.seek_generation;
    mark = Clock::now();
  };
  // A frame counts only once its generation has caught up with the seek's and its shown time is a
  // finite number.
  auto landed = [&](const PlaybackSession& s) { return s.shown_generation >= generation && std::isfinite(s.shown_time); };
  testing::AppDriver driver(app, [&](App& a, platform::EventLoop& l) {
    if (Clock::now() > deadline) l.exit();
    const PlaybackSession* session = onboard_session(a);
    switch (step) {
      case Step::Open:
        // Opening waits until the main window has drawn its first frame.
        if (a.windows.at(*a.main_window).frames_drawn == 0) return;
        open_document(a, race.document, false);
        step = Step::Picture;
        return;
      case Step::Picture:
        if (!session || session->presented == 0) return;
        // The first seek goes two seconds into the clip, and play starts only once it has landed.
        seek_to(a, race.clip_start + 2.0);
        step = Step::Settle;
        return;
      case Step::Settle:
        if (!landed(*session)) return;
        push_action(a, *a.main_window, action::TogglePlayPause{});
        presented_at_play = session->presented;
        mark = Clock::now();
        step = Step::Play;
        return;
      case Step::Play:
        if (seconds_since(mark) < 20.0) return;
        // The rate is taken over the measured elapsed time, at least 20 s. For example, 599 frames
        // over 20.02 s gives 29.92 frames/s.
        figures.presented_per_second = double(session->presented - presented_at_play) / seconds_since(mark);
        push_action(a, *a.main_window, action::TogglePlayPause{});
        step = Step::Pause;
        return;
      case Step::Pause:
        // Seeking waits until the clock reports the pause, so that no seek is timed while play is
        // still running.
        if (!a.document->clock.paused) return;
        seek_to(a, race.clip_start + targets[next_target]);
        step = Step::Seek;
        return;
      case Step::Seek:
        if (!landed(*session)) return;
        figures.seeks.push_back(seconds_since(mark));
        if (++next_target == targets.size()) {
          step = Step::Done;
          l.exit();
          return;
        }
        // The next seek is issued in the same turn as the previous one landed, and its timer
        // restarts in `seek_to`.
        seek_to(a, race.clip_start + targets[next_target]);
        return;
      case Step::Done:
        return;
    }
  });
  // A failed loop, or one that stopped before the last seek (for example at the deadline), yields
  // no figures.
  if (!(*loop)->run(driver).ok() || step != Step::Done) return std::nullopt;
  return figures;
}

// Wall time of a whole ffmpeg process, start-up included. The seconds are relative to the clip
// file itself, not to the document clock.
double ffmpeg_first_frame(const fs::path& clip, double seconds) {
  const auto start = Clock::now();
  media::test::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-ss", std::to_string(seconds), "-i", clip.string(),
                    "-frames:v", "1", "-f", "null", "-"});
  return seconds_since(start);
}

// Returns the value at the nearest rank. With 100 values, q = 0.95 picks index lround(94.05) = 94,
// and q = 0.5 picks lround(49.5) = 50.
double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(std::lround(q * double(values.size() - 1)))];
}

void BM_Play1080pAndSeek(benchmark::State& state) {
  if (platform::testing::start_xvfb().empty()) {
    state.SkipWithError("no X server");
    return;
  }
  testing::ScopedStateDir state_dir("tavio-bench-playback");
  const std::optional<Race1080> race = race_with_1080p_clip();
  if (!race) {
    state.SkipWithError("could not make the clip");
    return;
  }
  // A fixed seed, so every run seeks the same hundred targets.
  std::mt19937 random(33);
  std::uniform_real_distribution<double> within(0.5, kClipSeconds - 0.5);
  std::vector<double> targets(100);
  for (double& t : targets) t = within(random);
  for (auto _ : state) {
    const std::optional<PlaybackFigures> figures = play_and_seek(*race, targets);
    if (!figures) {
      state.SkipWithError("the run did not finish");
      return;
    }
    std::vector<double> theirs;
    for (double t : targets) theirs.push_back(ffmpeg_first_frame(race->clip, t));
    const double rate = double(tools::kClipRateNum) / tools::kClipRateDen;
    state.counters["presented_fps"] = figures->presented_per_second;
    // A value of 1 means the pane kept up with the clip's own frame rate.
    state.counters["fps_ratio"] = figures->presented_per_second / rate;
    state.counters["seek_median_ms"] = quantile(figures->seeks, 0.5) * 1000;
    state.counters["seek_p95_ms"] = quantile(figures->seeks, 0.95) * 1000;
    state.counters["ffmpeg_median_ms"] = quantile(theirs, 0.5) * 1000;
    state.counters["ffmpeg_p95_ms"] = quantile(theirs, 0.95) * 1000;
    // Compares medians: a value above 1 means the application's seek was slower than a fresh
    // ffmpeg process.
    state.counters["seek_ratio"] = quantile(figures->seeks, 0.5) / quantile(theirs, 0.5);
  }
  // Printed so that the figures can be judged against the machine's load.
  std::fprintf(stderr, "load average %s\n", bench_support::load_average().c_str());
}
// A single iteration, since each one holds at least 20 s of play, a hundred seeks and a hundred
// ffmpeg processes.
BENCHMARK(BM_Play1080pAndSeek)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
