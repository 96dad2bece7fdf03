// Building the presentation model of documents of many boats: the time must grow with the
// number of boats, not with its square. Two shapes of document, both generated here:
//   - "bare": a .tvd2 of boats without data (a key each), so nothing but the per-boat passes
//     costs time;
//   - "logged": a .tvd2 whose boats carry one short inline log each, read without the column
//     store so that every boat's channels come from the typed model.
// Each build runs in a child process, so the peak resident memory reported is the build's own.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "present/presentation_model.h"

namespace fs = std::filesystem;

namespace {

fs::path write_document(std::size_t boats, bool logged) {
  const fs::path path = fs::temp_directory_path() /
                        ("tavio-bench-boats-" + std::to_string(boats) + (logged ? "-logged" : "-bare") + ".tvd2");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "{\"mainBoatKey\":\"b0\",\"boats\":[";
  for (std::size_t n = 0; n < boats; ++n) {
    out << (n ? "," : "") << "{\"key\":\"b" << n << "\"";
    if (logged) {
      out << ",\"logFiles\":[{\"columns\":[\"SOG\"],\"index\":[1700000000000,1700000001000],\"values\":[[" << n % 17
          << "],[" << n % 13 << "]]}]";
    }
    out << "}";
  }
  out << "]}";
  return path;
}

void BM_BuildModel(benchmark::State& state) {
  const auto boats = static_cast<std::size_t>(state.range(0));
  const bool logged = state.range(1) != 0;
  const fs::path path = write_document(boats, logged);
  double peak_mib = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
      auto model = present::load_presentation_model(path, {});
      if (!model.ok()) std::fprintf(stderr, "%s\n", model.error().c_str());
      _exit(model.ok() && model->analysis.boat_list().size() == boats ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the build failed");
    peak_mib = std::max(peak_mib, static_cast<double>(usage.ru_maxrss) / 1024.0);
  }
  state.counters["peak_MiB"] = peak_mib;
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / 1048576.0;
  fs::remove(path);
}
BENCHMARK(BM_BuildModel)
    ->ArgNames({"boats", "logged"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
