// The media import's scan of 1,000 small clips (files/s, beside `exiftool -fast -j` over the
// same folder) and the relink search over 50,000 folder entries (beside `find` over the same
// tree). The scan runs a probe worker per core where exiftool is one process; the fair ratio is
// the scan pinned to one core (so one worker) against one exiftool pinned to the same core.
// Needs ffmpeg, exiftool and taskset on PATH.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "datasource/import/media_scan.h"
#include "datasource/relink/relink_search.h"

namespace fs = std::filesystem;

namespace {

constexpr int kClips = 1000;
constexpr int kSearchFolders = 500;
constexpr int kEntriesPerFolder = 100;  // 500 × 100 = 50,000 entries

const fs::path& work_folder() {
  static const fs::path folder = [] {
    fs::path dir = fs::temp_directory_path() / fmt::format("tavio-import-bench-{}", ::getpid());
    fs::create_directories(dir);
    return dir;
  }();
  return folder;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

double seconds_of(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (!run(command)) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 1,000 copies of one tiny dated clip.
const fs::path& clip_folder() {
  static const fs::path folder = [] {
    const fs::path dir = work_folder() / "clips";
    fs::create_directories(dir);
    const fs::path first = dir / "clip0000.mp4";
    run(fmt::format("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=0.4 "
                    "-c:v libx264 -metadata creation_time=2024-06-01T12:03:10Z '{}'",
                    first.string()));
    for (int i = 1; i < kClips; ++i) fs::copy_file(first, dir / fmt::format("clip{:04}.mp4", i));
    return dir;
  }();
  return folder;
}

// 500 folders of 100 entries: small text files and, in every folder, one clip name.
const fs::path& search_tree() {
  static const fs::path root = [] {
    const fs::path dir = work_folder() / "tree";
    for (int f = 0; f < kSearchFolders; ++f) {
      const fs::path folder = dir / fmt::format("d{:03}", f / 25) / fmt::format("f{:03}", f);
      fs::create_directories(folder);
      for (int e = 0; e < kEntriesPerFolder; ++e) {
        std::ofstream(folder / (e == 0 ? fmt::format("GX{:06}.MP4", f) : fmt::format("n{}.txt", e))) << "x";
      }
    }
    return dir;
  }();
  return root;
}

void BM_ImportScan(benchmark::State& state) {
  const fs::path& folder = clip_folder();
  std::size_t probed = 0;
  for (auto _ : state) {
    datasource::ScanProgress progress;
    auto result = datasource::run_media_scan({{folder}, "Europe/Berlin", true}, progress);
    if (!result) state.SkipWithError(result.error().c_str());
    probed = result ? result->probed.size() : 0;
  }
  state.counters["probed"] = static_cast<double>(probed);
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(kClips) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExiftoolFast(benchmark::State& state) {
  const fs::path& folder = clip_folder();
  for (auto _ : state) {
    if (!run(fmt::format("exiftool -fast -j '{}' > /dev/null", folder.string()))) state.SkipWithError("exiftool failed");
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(kClips) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExiftoolFast)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The last processor this thread may run on, or -1.
int last_allowed_core() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  for (int core = CPU_SETSIZE - 1; core >= 0; --core) {
    if (CPU_ISSET(core, &allowed)) return core;
  }
  return -1;
}

// Both on one core, in turn: the scan with this thread (and so the scan's one worker, which
// inherits the mask) pinned to it, and one exiftool process pinned to it by taskset.
void BM_OneCoreScanVsExiftool(benchmark::State& state) {
  const fs::path& folder = clip_folder();
  const int core = last_allowed_core();
  cpu_set_t before;
  CPU_ZERO(&before);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  if (core < 0 || sched_getaffinity(0, sizeof before, &before) != 0 || sched_setaffinity(0, sizeof one, &one) != 0) {
    state.SkipWithError("cannot pin to one core");
    return;
  }
  double ours = 0, theirs = 0;
  std::size_t probed = 0;
  for (auto _ : state) {
    datasource::ScanProgress progress;
    auto start = std::chrono::steady_clock::now();
    auto result = datasource::run_media_scan({{folder}, "Europe/Berlin", true}, progress);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result) state.SkipWithError(result.error().c_str());
    probed = result ? result->probed.size() : 0;
    const double exiftool = seconds_of(fmt::format("taskset -c {} exiftool -fast -j '{}' > /dev/null", core, folder.string()));
    if (exiftool < 0) state.SkipWithError("exiftool failed");
    theirs += exiftool;
  }
  const std::size_t workers = datasource::scan_worker_count(datasource::system_parallelism(), kClips);
  sched_setaffinity(0, sizeof before, &before);
  const double runs = static_cast<double>(state.iterations());
  state.counters["core"] = core;
  state.counters["probed"] = static_cast<double>(probed);
  state.counters["workers"] = static_cast<double>(workers);
  state.counters["ours_files/s"] = kClips * runs / ours;
  state.counters["exiftool_files/s"] = kClips * runs / theirs;
  state.counters["ratio"] = theirs / ours;  // how many times faster
}
BENCHMARK(BM_OneCoreScanVsExiftool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RelinkSearch(benchmark::State& state) {
  const fs::path& root = search_tree();
  std::size_t found = 0;
  for (auto _ : state) {
    datasource::RelinkMap map;
    map.add_search_root(root.string());
    // The last folder's clip: the whole tree is walked before it is matched.
    found = datasource::search_missing_media(map, {{"/race/d019/f499/GX000499.MP4", {}}});
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_RelinkSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Find(benchmark::State& state) {
  const fs::path& root = search_tree();
  for (auto _ : state) {
    if (!run(fmt::format("find '{}' > /dev/null", root.string()))) state.SkipWithError("find failed");
  }
}
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(work_folder(), ec);
  return 0;
}
