// Building the presentation model of a large document (10 boats x 30 channels x 10 Hz x 12 h)
// as the document loader does: load through the column store, plan the media, build the
// timeline, the map data and the analysis. Each build runs in a child process, so that the peak
// resident memory reported is the build's own. The large document has no races, so its boats
// have no course channels to calculate: the analysis of the sample race, which has them, is
// timed on its own.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "datasource/colstore/instance.h"
#include "present/presentation_model.h"
#include "present/analysis/analysis_model.h"
#include "tools/sample_race/large_document.h"
#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_writer.h"

namespace fs = std::filesystem;

namespace {

const fs::path& large_document() {
  static const fs::path path = [] {
    const fs::path p = fs::temp_directory_path() / "tavio-bench-presentation-large.tvd3";
    if (!fs::exists(p)) {
      if (auto written = tools::write_large_tvd3({}, p); !written.ok()) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        std::exit(1);
      }
    }
    return p;
  }();
  return path;
}

bool build_model(const fs::path& path) {
  auto instance = datasource::open_colstore_instance();
  if (!instance) return false;
  datasource::set_colstore_instance_dir(instance->folder());
  datasource::park_colstore_instance(std::move(instance));
  auto model = present::load_presentation_model(path, {});
  if (!model.ok()) std::fprintf(stderr, "%s\n", model.error().c_str());
  const bool ok = model.ok() && model->analysis.boat_list().size() == 10;
  model = base::make_error("released");  // the store's mappings go before its folder
  datasource::set_colstore_instance_dir(std::nullopt);
  datasource::release_colstore_instance();
  return ok;
}

void BM_LoadPresentationModel(benchmark::State& state) {
  const fs::path& path = large_document();
  double peak_mib = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(build_model(path) ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the build failed");
    peak_mib = std::max(peak_mib, static_cast<double>(usage.ru_maxrss) / 1024.0);
  }
  state.counters["peak_MiB"] = peak_mib;
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / 1048576.0;
}
BENCHMARK(BM_LoadPresentationModel)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The sample race (3 boats, 11,259 rows each): every boat's inputs loaded from memory and every
// calculated channel computed, the fleet pass included.
void BM_BuildAnalysisOfTheSampleRace(benchmark::State& state) {
  const fs::path path = fs::temp_directory_path() / "tavio-bench-presentation-sample.tvd3";
  if (auto written = tools::write_sample_tvd3(tools::simulate_regatta(), path); !written.ok()) {
    state.SkipWithError(written.error().c_str());
    return;
  }
  ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
  auto loaded = datasource::load_document(path);
  ::unsetenv("ORVAN_TAVIO_COLSTORE");
  fs::remove(path);
  if (!loaded.ok()) {
    state.SkipWithError(loaded.error().c_str());
    return;
  }
  const auto document = std::make_shared<datasource::LoadedDocument>(std::move(*loaded));
  for (auto _ : state) {
    present::AnalysisModel model = present::build_analysis(document);
    benchmark::DoNotOptimize(model.generation);
  }
}
BENCHMARK(BM_BuildAnalysisOfTheSampleRace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
