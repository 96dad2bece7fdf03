// Writing one 200 MB member into an archive and reading it back, against Info-ZIP's `zip -6` and
// `unzip -p` on the same bytes. Prints each pair's ratio (ours / theirs) at the end.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "datasource/zip/buffered_file_writer.h"
#include "datasource/zip/zip_reader.h"
#include "datasource/zip/zip_writer.h"

// Declared here because `posix_spawnp` in `run` passes the parent's environment on to each tool.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// 200 MiB, so 209,715,200 bytes, which is a multiple of 4 and so holds a whole number of float32
// samples.
constexpr std::size_t kMemberSize = 200u << 20;
// The one entry name used in every archive; `zip -j` keeps only the file's base name, so
// Info-ZIP's archive names its member the same way.
const char* const kMemberName = "member.bin";

// Two kinds of member: logged instrument channels as a document stores them (little-endian
// float32 samples of a few noisy, slowly wandering signals, interleaved), which barely compress,
// and JSON text of records, which compresses well.
enum Kind { kChannels = 0, kJson = 1 };
// Indexed by `Kind`, and used both as each fixture's subfolder and as the heading `main` prints
// for its ratios.
const char* const kKindNames[] = {"channels", "json"};

// Fixed seeds keep the member identical across runs, so both writers and both readers always see
// the same bytes.
std::vector<std::uint8_t> channel_bytes() {
  std::vector<std::uint8_t> out(kMemberSize);
  std::mt19937 rng(42);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  float level[5] = {6.5f, 7.1f, 12.0f, 210.0f, -3.0f};
  // Sample k goes to signal k % 5, so the five signals interleave; for example, bytes 20 to 23 are
  // the second sample of the first signal.
  for (std::size_t i = 0; i + 4 <= out.size(); i += 4) {
    float& v = level[(i / 4) % 5];
    v += noise(rng);
    // Rounding to hundredths before storing makes repeated values more likely, as logged data has.
    const float quantised = std::round(v * 100.0f) / 100.0f;  // the loggers' two decimals
    std::memcpy(out.data() + i, &quantised, 4);
  }
  return out;
}

std::vector<std::uint8_t> json_bytes() {
  std::vector<std::uint8_t> out;
  out.reserve(kMemberSize + 128);
  std::mt19937 rng(7);
  // Integers scaled on output: speeds from 5.00 to 9.00 and angles from -180.0 to 180.0.
  std::uniform_int_distribution<int> speed(500, 900);
  std::uniform_int_distribution<int> angle(-1800, 1800);
  double t = 1710006331.0;
  char line[128];
  while (out.size() < kMemberSize) {
    // Each record is well under the 128-byte buffer, so `n` is the full record length.
    const int n = std::snprintf(line, sizeof line, "{\"time\":%.1f,\"bsp\":%.2f,\"twa\":%.1f,\"source\":\"nmea\"},", t,
                                speed(rng) / 100.0, angle(rng) / 10.0);
    out.insert(out.end(), line, line + n);
    t += 0.1;
  }
  // Cuts the text to exactly kMemberSize bytes, so the last record may be cut short; the readers
  // compare sizes, not content.
  out.resize(kMemberSize);
  return out;
}

struct Fixture {
  fs::path dir;
  std::vector<std::uint8_t> member;
  fs::path member_file;  // the same bytes, for zip
  fs::path archive;      // written by us, read by both readers
};

// Each kind is built once, on first use, and then shared by every benchmark of that kind; an empty
// `member` marks a fixture not built yet. Both kinds sit under one temporary folder, which `main`
// removes.
Fixture& fixture(int kind) {
  static Fixture fixtures[2];
  // Initialised once, so both kinds share the same parent folder.
  static fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "zipbench-XXXXXX").string();
    return fs::path(::mkdtemp(pattern.data()));
  }();
  Fixture& x = fixtures[kind];
  if (x.member.empty()) {
    x.dir = dir / kKindNames[kind];
    fs::create_directories(x.dir);
    x.member = kind == kChannels ? channel_bytes() : json_bytes();
    x.member_file = x.dir / kMemberName;
    // Info-ZIP reads the member from this file, while our writer takes it from memory.
    std::ofstream(x.member_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(x.member.data()), static_cast<std::streamsize>(x.member.size()));
    x.archive = x.dir / "ours.zip";
  }
  return x;
}

// The processor time (user and system) of this process so far, in seconds.
double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs the tool and returns the processor time it used, in seconds.
double run(const std::vector<std::string>& argv, bool quiet_stdout) {
  // With `quiet_stdout`, the child's standard output is opened on /dev/null, so `unzip -p` writes
  // its 200 MiB there and not into the report.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet_stdout) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  rusage usage{};
  // `posix_spawnp` looks the tool up on PATH. `wait4` returns the child's own resource usage, so
  // only the tool's time is counted. A spawn failure, an abnormal end or a nonzero exit aborts the
  // run.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0 ||
      ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::abort();
  }
  posix_spawn_file_actions_destroy(&actions);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor time per iteration: this process's for our code, the child's for the tools (the
// wall clock of a shared machine wanders with its other load).
void set_cpu_counter(benchmark::State& state, double total_seconds) {
  // `kAvgIterations` divides the total by the iteration count, so the reported value is seconds
  // per iteration.
  state.counters["cpu_s"] = benchmark::Counter(total_seconds, benchmark::Counter::kAvgIterations);
}

void write_ours(const fs::path& path, const std::vector<std::uint8_t>& member) {
  // Deletes the previous iteration's archive, so every write starts with no file at the path.
  fs::remove(path);
  auto out = datasource::BufferedFileWriter::create_new(path);
  datasource::ZipWriter writer(*out, 1710006331.0);
  if (!out || !writer.add_file(kMemberName, member) || !writer.finish() || !out->close()) std::abort();
}

void BM_write_ours(benchmark::State& state) {
  Fixture& f = fixture(static_cast<int>(state.range(0)));
  double cpu = 0;
  for (auto _ : state) {
    const double start = process_cpu_seconds();
    write_ours(f.archive, f.member);
    cpu += process_cpu_seconds() - start;
  }
  set_cpu_counter(state, cpu);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMemberSize));
}

void BM_write_zip_6(benchmark::State& state) {
  Fixture& f = fixture(static_cast<int>(state.range(0)));
  const fs::path out = f.dir / "infozip.zip";
  double cpu = 0;
  for (auto _ : state) {
    // Without this, `zip` would update the last iteration's archive rather than write a new one.
    fs::remove(out);
    cpu += run({"zip", "-q", "-j", "-6", out.string(), f.member_file.string()}, false);
  }
  set_cpu_counter(state, cpu);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMemberSize));
  // The size of the archive from the last iteration.
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

void BM_read_ours(benchmark::State& state) {
  Fixture& f = fixture(static_cast<int>(state.range(0)));
  // Writes the archive before timing, so each read benchmark has an archive even when the write
  // benchmarks are filtered out.
  write_ours(f.archive, f.member);
  double cpu = 0;
  for (auto _ : state) {
    const double start = process_cpu_seconds();
    auto archive = datasource::open_zip_file(f.archive);
    auto bytes = datasource::read_zip_entry(*archive, kMemberName);
    // Reading fewer or more bytes than were written aborts the run.
    if (!bytes || bytes->size() != kMemberSize) std::abort();
    benchmark::DoNotOptimize(bytes->data());
    cpu += process_cpu_seconds() - start;
  }
  set_cpu_counter(state, cpu);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMemberSize));
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(f.archive)) / 1e6;
}

void BM_read_unzip_p(benchmark::State& state) {
  Fixture& f = fixture(static_cast<int>(state.range(0)));
  write_ours(f.archive, f.member);
  double cpu = 0;
  for (auto _ : state) cpu += run({"unzip", "-p", f.archive.string(), kMemberName}, true);
  set_cpu_counter(state, cpu);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMemberSize));
}

// Each `Arg` is a Kind. `UseRealTime` reports wall-clock time. With the iteration count, this
// gives run names such as "BM_write_ours/0/iterations:2/real_time", which `main` looks up.
BENCHMARK(BM_write_ours)->Arg(kChannels)->Arg(kJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_write_zip_6)->Arg(kChannels)->Arg(kJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_read_ours)->Arg(kChannels)->Arg(kJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_read_unzip_p)->Arg(kChannels)->Arg(kJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps each benchmark's wall-clock and processor time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double real;
    double cpu;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const auto cpu = r.counters.find("cpu_s");
      // Wall-clock seconds per iteration, paired with the per-iteration `cpu_s` counter, or 0 when
      // a run has none.
      times[r.benchmark_name()] = {r.real_accumulated_time / static_cast<double>(r.iterations),
                                   cpu == r.counters.end() ? 0.0 : cpu->second.value};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Times> times;
};

// Nothing is printed when either run is missing, for example when it was filtered out. A ratio
// below 1 means ours was faster: 300 ms against 600 ms prints 0.50.
void print_ratio(const RatioReporter& r, const char* what, const std::string& ours, const std::string& theirs) {
  const auto a = r.times.find(ours);
  const auto b = r.times.find(theirs);
  if (a == r.times.end() || b == r.times.end()) return;
  std::printf("  %s ours / theirs: wall %.2f (%.0f / %.0f ms), cpu %.2f (%.0f / %.0f ms)\n", what,
              a->second.real / b->second.real, a->second.real * 1e3, b->second.real * 1e3,
              a->second.cpu / b->second.cpu, a->second.cpu * 1e3, b->second.cpu * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  // The ratios are printed only after every benchmark has reported its times.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int kind : {kChannels, kJson}) {
    const std::string arg = "/" + std::to_string(kind);
    std::printf("%s:\n", kKindNames[kind]);
    print_ratio(reporter, "write (zip -6) ", "BM_write_ours" + arg + "/iterations:2/real_time", "BM_write_zip_6" + arg + "/iterations:2/real_time");
    print_ratio(reporter, "read (unzip -p)", "BM_read_ours" + arg + "/iterations:3/real_time", "BM_read_unzip_p" + arg + "/iterations:3/real_time");
  }
  // Calling `fixture` here builds the channels fixture if no benchmark did, and then removes the
  // shared temporary folder with both kinds in it.
  fs::remove_all(fixture(kChannels).dir.parent_path());
  benchmark::Shutdown();
  return 0;
}
