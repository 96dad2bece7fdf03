// Decode throughput of the video reader against the ffmpeg command line on the same files
// and with the same (automatic) thread count: frames per second of each and their ratio.
// The files are made with ffmpeg on first use and kept under the build folder.
//
// Both sides time the same span: ffmpeg's -benchmark real time starts once its input is
// opened and probed, so ours starts once open_decoder has probed the file and covers
// opening the track reader (decoder and threads) and every frame, each copied into an
// MfCpuFrame. The probe is reported on its own (open_ms), and ratio_with_open counts it on
// our side only, as this benchmark once did. Rounds alternate which side runs first; ratio
// compares the best round of each, and ratio_min / ratio_median / ratio_max are those of
// the rounds taken one by one.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "media-ffmpeg/frame_source.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int run(const std::vector<std::string>& argv, const std::string& stderr_path = "") {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderr_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Sample {
  const char* name;
  std::vector<std::string> args;  // ffmpeg arguments that make it
};

// Noise keeps the bit rate near that of camera footage.
const std::map<std::string, Sample>& samples() {
  static const std::map<std::string, Sample> all{
      {"h264_1080p30",
       {"h264_1080p30.mp4",
        {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10", "-vf", "noise=alls=8:allf=t",
         "-c:v", "libx264", "-preset", "veryfast", "-b:v", "20M", "-pix_fmt", "yuv420p"}}},
      {"h264_2160p30",
       {"h264_2160p30.mp4",
        {"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=4", "-vf", "noise=alls=8:allf=t",
         "-c:v", "libx264", "-preset", "veryfast", "-b:v", "60M", "-pix_fmt", "yuv420p"}}},
      {"hevc10_2160p30",
       {"hevc10_2160p30.mp4",
        {"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=3", "-vf", "noise=alls=8:allf=t",
         "-c:v", "libx265", "-preset", "ultrafast", "-b:v", "60M", "-pix_fmt", "yuv420p10le", "-x265-params",
         "log-level=error:colorprim=bt2020:colormatrix=bt2020nc:transfer=smpte2084", "-tag:v", "hvc1"}}},
  };
  return all;
}

std::string sample_path(const std::string& key) {
  const Sample& s = samples().at(key);
  const std::string dir = std::string(TAVIO_BINARY_DIR) + "/bench-fixtures/decode";
  fs::create_directories(dir);
  const std::string path = dir + "/" + s.name;
  if (fs::exists(path)) return path;
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  argv.insert(argv.end(), s.args.begin(), s.args.end());
  argv.push_back(path + ".partial.mp4");
  if (run(argv) != 0) throw std::runtime_error("ffmpeg could not make " + path);
  fs::rename(path + ".partial.mp4", path);
  return path;
}

// Frames per second of `ffmpeg -benchmark -i FILE -f null -`, from its frame count and
// the real time it reports.
double ffmpeg_fps(const std::string& path, long frames) {
  const std::string log = path + ".bench.log";
  run({"ffmpeg", "-nostdin", "-hide_banner", "-benchmark", "-i", path, "-f", "null", "-"}, log);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  const std::string s = text.str();
  if (!std::regex_search(s, m, std::regex("rtime=([0-9.]+)s"))) return 0;
  return double(frames) / std::stod(m[1]);
}

struct Decoded {
  long frames = 0;
  double open_seconds = 0;    // probing the file
  double decode_seconds = 0;  // opening the track reader and reading every frame
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Decoded decode_all(const std::string& path) {
  Decoded d;
  auto start = std::chrono::steady_clock::now();
  auto decoder = media::open_decoder(path);
  if (!decoder) throw std::runtime_error(decoder.error().display());
  d.open_seconds = seconds_since(start);
  start = std::chrono::steady_clock::now();
  auto reader = (*decoder)->open_track_reader(0);
  if (!reader) throw std::runtime_error(reader.error().display());
  for (;;) {
    auto frame = (*reader)->next_frame();
    if (!frame) throw std::runtime_error(frame.error().display());
    if (!*frame) break;
    benchmark::DoNotOptimize((*frame)->storage.get());
    ++d.frames;
  }
  d.decode_seconds = seconds_since(start);
  return d;
}

// Each iteration is one round of both sides on the same file, so that both face the same
// load on the machine.
void BM_Decode(benchmark::State& state, const std::string& key) {
  const std::string path = sample_path(key);
  const long frames = decode_all(path).frames;  // also warms the file cache
  double ours = 0, ours_with_open = 0, theirs = 0, open_seconds = 1e9;
  std::vector<double> ratios;
  for (auto _ : state) {
    double their_fps = 0;
    const bool ffmpeg_first = ratios.size() % 2 == 1;
    if (ffmpeg_first) their_fps = ffmpeg_fps(path, frames);
    const Decoded d = decode_all(path);
    if (!ffmpeg_first) their_fps = ffmpeg_fps(path, frames);
    if (d.frames != frames) state.SkipWithError("the frame count changed between rounds");
    const double our_fps = double(d.frames) / d.decode_seconds;
    ours = std::max(ours, our_fps);
    ours_with_open = std::max(ours_with_open, double(d.frames) / (d.open_seconds + d.decode_seconds));
    theirs = std::max(theirs, their_fps);
    open_seconds = std::min(open_seconds, d.open_seconds);
    ratios.push_back(their_fps > 0 ? our_fps / their_fps : 0);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["frames"] = double(frames);
  state.counters["open_ms"] = open_seconds * 1e3;
  state.counters["fps"] = ours;
  state.counters["ffmpeg_fps"] = theirs;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  state.counters["ratio_with_open"] = theirs > 0 ? ours_with_open / theirs : 0;
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_max"] = ratios.back();
}

BENCHMARK_CAPTURE(BM_Decode, h264_1080p30, std::string("h264_1080p30"))->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, h264_2160p30, std::string("h264_2160p30"))->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, hevc10_2160p30, std::string("hevc10_2160p30"))->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
