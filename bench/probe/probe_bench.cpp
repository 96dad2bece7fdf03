// Import-side analysis of a folder of 1,000 small videos (head bytes, movie box, probe, MediaInfo,
// file-name, sidecar, QuickTime and file-system candidates), against `exiftool -fast` reading the
// same folder. Files are copies of a dozen ffmpeg-made clips under date-stamped names; a tenth
// carry an upper-case ".MP4" and a subtitle sidecar.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "datasource/media/media_info_value.h"
#include "datasource/media/mediaprobe.h"
#include "datasource/media/regular_file.h"
#include "datasource/tests/support/media_fixtures.h"
#include "datasource/tests/temp_folder.h"
#include "datasource/timestamps/file_times.h"
#include "datasource/timestamps/quicktime_times.h"
#include "datasource/timestamps/srt_times.h"

namespace {

using namespace datasource;
namespace fs = std::filesystem;

constexpr int kFiles = 1000;

struct Folder {
  test_support::TempFolder dir;
  std::vector<fs::path> files;
  bool ok = false;
};

// Made once, on first use.
Folder& folder() {
  static Folder out;
  static const bool made = [] {
    const fs::path source = out.dir.path() / "source";
    fs::create_directories(source);
    std::vector<fs::path> clips;
    for (const auto& fixture : testing::make_video_fixtures(source))
      if (fixture.ok) clips.push_back(source / fixture.name);
    if (clips.empty()) return false;
    const fs::path clips_dir = out.dir.path() / "clips";
    fs::create_directories(clips_dir);
    for (int i = 0; i < kFiles; ++i) {
      const bool sidecar = i % 10 == 0;
      const std::string stem = fmt::format("clip_2024-06-01_14-{:02}-{:02}-{}", i / 60 % 60, i % 60, i);
      const fs::path path = clips_dir / (stem + (sidecar ? ".MP4" : clips[i % clips.size()].extension().string()));
      fs::copy_file(clips[i % clips.size()], path);
      if (sidecar)
        out.dir.write((fs::path("clips") / (stem + ".SRT")).string(),
                           "1\n00:00:00,033 --> 00:00:00,066\nF2.8, 2024-06-01 14:03:07,500\n\n");
      out.files.push_back(path);
    }
    fs::remove_all(source);
    return true;
  }();
  out.ok = made;
  return out;
}

// What the import reads of one video file.
std::size_t analyse(const fs::path& path) {
  std::size_t found = 0;
  std::uint8_t head[64];
  if (auto file = RegularFile::open(path)) (void)file->read_at(0, head, sizeof head);
  found += file_name_candidates(path.filename().string(), "Europe/Berlin").size();
  found += srt_sidecar_candidate(path).has_value();
  if (auto probe = probe_media_file(path)) {
    benchmark::DoNotOptimize(media_info_value(probe->tracks));
    found += quicktime_candidates(*probe).size();
  }
  if (auto times = file_system_times(path)) found += file_system_candidates(*times, "Europe/Berlin").size();
  return found;
}

void BM_AnalyseFolder(benchmark::State& state) {
  Folder& f = folder();
  if (!f.ok) {
    state.SkipWithError("ffmpeg could not make the clips");
    return;
  }
  std::size_t candidates = 0;
  for (auto _ : state)
    for (const fs::path& path : f.files) candidates += analyse(path);
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kFiles),
                                                 benchmark::Counter::kIsRate);
  state.counters["candidates/file"] =
      static_cast<double>(candidates) / static_cast<double>(state.iterations() * kFiles);
}
BENCHMARK(BM_AnalyseFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: exiftool in its fast mode over the same folder, one process for all files.
void BM_ExiftoolFast(benchmark::State& state) {
  Folder& f = folder();
  if (!f.ok || !testing::tool_available("exiftool")) {
    state.SkipWithError("exiftool is not installed");
    return;
  }
  const std::string command = "exiftool -fast -j -q " + testing::shell_quote((f.dir.path() / "clips").string()) + " >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("exiftool failed");
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kFiles),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExiftoolFast)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
