/*
 * Makes media files for tests with the ffmpeg command line and reads them back for comparison.
 * ffmpeg_fixture names each output by a hash of its argument list in a folder under the build
 * tree. It writes to a partial name that includes the process id, then renames the file into
 * place, so a cached name is never seen half written. bytes_fixture, joined_fixture and
 * ffmpeg_raw_frames use a per-process temporary folder instead. Every program is started through
 * run, and psnr scores decoded samples against each other.
 */
#include "fixtures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

// posix_spawnp is handed this process's environment, so ffmpeg sees the same PATH and variables as
// the test.
extern char** environ;

namespace media::test {
namespace fs = std::filesystem;

namespace {

// Built once per process on the first call, under the folder given by TAVIO_BINARY_DIR;
// create_directories makes any missing parents and does nothing when the folder already exists.
std::string fixture_dir() {
  static const std::string dir = [] {
    std::string d = std::string(TAVIO_BINARY_DIR) + "/test-fixtures/media-ffmpeg";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Each argument is followed by the 0x1f separator byte so boundaries count: {"ab","c"} gives
// "ab\x1fc\x1f" while {"a","bc"} gives "a\x1fbc\x1f", and the two hash apart.
std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += a + '\x1f';
  return s;
}

}  // namespace

// posix_spawnp searches PATH for argv[0] and needs char* pointers, hence the const_cast; the
// strings stay alive because argv outlives the child. False when spawning or waiting fails, when
// the child dies by a signal, or when it exits nonzero.
bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// mkdtemp replaces the XXXXXX in the writable buffer with a unique name and creates the folder;
// this happens once per process and throws if it fails.
std::string scratch_dir() {
  static const std::string dir = [] {
    std::string templ = (fs::temp_directory_path() / "media-ffmpeg-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
  }();
  return dir;
}

std::string ffmpeg_fixture(const std::string& extension, const std::vector<std::string>& args) {
  // The name is the hash as 16 hex digits, e.g. a hash of 0x1f gives "000000000000001f.mp4"; an
  // existing file is returned without running ffmpeg.
  const std::string path =
      fmt::format("{}/{:016x}.{}", fixture_dir(), std::hash<std::string>{}(joined(args)), extension);
  if (fs::exists(path)) return path;
  // The pid keeps two test processes that build the same fixture at once from writing into the
  // same file.
  const std::string partial = fmt::format("{}/partial-{}-{:016x}.{}", fixture_dir(), getpid(),
                                          std::hash<std::string>{}(joined(args)), extension);
  // -nostdin keeps ffmpeg from reading the terminal, and -y lets it overwrite; the output path
  // goes last, after the caller's arguments.
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(partial);
  if (!run(argv)) throw std::runtime_error("ffmpeg could not make the fixture " + joined(args));
  fs::rename(partial, path);
  return path;
}

// Not cached: the file sits in this process's scratch folder and a second call with the same name
// overwrites it. The temporary ofstream closes and flushes at the end of the statement, before the
// path is returned.
std::string bytes_fixture(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = scratch_dir() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

std::vector<uint8_t> read_file(const std::string& path) {
  // istreambuf_iterator copies every byte unformatted; a file that cannot be opened yields an
  // empty vector.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string joined_fixture(const std::string& name, const std::vector<std::string>& paths) {
  std::vector<uint8_t> bytes;
  for (const auto& p : paths) {
    const auto part = read_file(p);
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes_fixture(name, bytes);
}

std::vector<uint8_t> ffmpeg_raw_frames(const std::string& path, const std::string& pix_fmt,
                                       const std::string& filter) {
  // The counter gives each call its own output file name within the process.
  static int counter = 0;
  const std::string out = fmt::format("{}/raw-{}.yuv", scratch_dir(), counter++);
  // -map 0:v:0 selects the first video stream, and -fps_mode passthrough keeps each decoded frame
  // instead of dropping or repeating frames to fit a constant rate.
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", path, "-map", "0:v:0",
                                "-fps_mode", "passthrough"};
  if (!filter.empty()) {
    argv.push_back("-vf");
    argv.push_back(filter);
  }
  for (const char* a : {"-pix_fmt", pix_fmt.c_str(), "-f", "rawvideo", out.c_str()}) argv.push_back(a);
  if (!run(argv)) throw std::runtime_error("ffmpeg could not decode " + path);
  // The raw file is read fully and then deleted, so only the bytes survive.
  auto bytes = read_file(out);
  fs::remove(out);
  return bytes;
}

// Two-byte samples are read little-endian (bytes 0x34, 0x12 give 0x1234). Example with one-byte
// samples and peak 255: differences 1 and 3 give sum 10 and mean 5, so 10*log10(65025/5) is about
// 41.1 dB. Identical inputs, or zero samples, give infinity.
double psnr(const uint8_t* a, const uint8_t* b, size_t samples, int bytes_per_sample, double peak) {
  double sum = 0;
  for (size_t i = 0; i < samples; ++i) {
    double x, y;
    if (bytes_per_sample == 2) {
      x = double(a[2 * i] | a[2 * i + 1] << 8);
      y = double(b[2 * i] | b[2 * i + 1] << 8);
    } else {
      x = a[i];
      y = b[i];
    }
    sum += (x - y) * (x - y);
  }
  if (sum == 0) return INFINITY;
  return 10.0 * std::log10(peak * peak / (sum / double(samples)));
}

std::string h264_with_audio() {
  // Two lavfi sources feed the file; -g 10 puts a key frame every 10 frames and -bf 2 allows
  // B-frames, so decode order differs from display order.
  return ffmpeg_fixture("mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x40:rate=25:duration=2", "-f", "lavfi", "-i",
                                "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-preset",
                                "ultrafast", "-g", "10", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                                "64k"});
}

std::string hevc_with_transfer(const std::string& transfer) {
  // The colour description goes both into the HEVC stream through x265 parameters and into the
  // container flags; 0.4 s at 25 fps gives 10 frames, and -tag:v hvc1 sets the sample entry tag.
  return ffmpeg_fixture(
      "mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=25:duration=0.4", "-c:v", "libx265", "-preset",
              "ultrafast", "-pix_fmt", "yuv420p10le", "-x265-params",
              "log-level=error:colorprim=bt2020:colormatrix=bt2020nc:transfer=" + transfer, "-color_primaries",
              "bt2020", "-colorspace", "bt2020nc", "-color_trc", transfer, "-tag:v", "hvc1"});
}

// Transfer names as ffmpeg spells them.
std::string hevc_pq() { return hevc_with_transfer("smpte2084"); }
std::string hevc_hlg() { return hevc_with_transfer("arib-std-b67"); }

}  // namespace media::test
