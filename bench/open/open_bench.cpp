// Opening a large document (10 boats x 30 channels x 10 Hz x 12 h): time and memory of
// load_document with the column store, side by side with `unzip -p` of the same archive to
// /dev/null, three rounds. Each runs in a child process so that its memory is its own; the
// load's resident memory is sampled every millisecond and split into anonymous pages (its own
// memory) and file-backed pages (the mapped copy of the archive and the column store's files).

#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "bench/support/child_run.h"
#include "datasource/colstore/instance.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/zip/zip_reader.h"
#include "bench/support/large_document.h"

namespace fs = std::filesystem;
using namespace bench_support;

namespace {

constexpr double kMiB = 1048576.0;

double store_mib(const datasource::LoadedDocument& doc) {
  const auto* stored = std::get_if<datasource::Stored>(&doc.channels);
  if (!stored) return 0;
  double total = 0;
  for (const auto& [key, boat] : stored->store->boats()) total += stored->store->mapping(boat.mapping).size();
  return total / kMiB;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path path = argc > 1 ? fs::path(argv[1]) : fs::path("large.tvd3");
  if (!bench_support::ensure_large_document(path)) return 1;
  auto entries = datasource::scan_zip_file(path);
  if (!entries.ok()) {
    std::fprintf(stderr, "%s\n", entries.error().c_str());
    return 1;
  }
  uint64_t largest = 0, total = 0;
  for (const auto& e : *entries) {
    largest = std::max(largest, e.uncompressed_size);
    total += e.uncompressed_size;
  }
  std::printf("file %.1f MiB, %zu members, %.1f MiB uncompressed, largest member %.2f MiB: anonymous budget %.2f MiB\n",
              static_cast<double>(fs::file_size(path)) / kMiB, entries->size(), static_cast<double>(total) / kMiB,
              static_cast<double>(largest) / kMiB, 2.0 * static_cast<double>(largest) / kMiB);

  for (int round = 0; round < 3; ++round) {
    const std::string load_before = load_average();
    const ChildRun unzip = run_command("unzip -p '" + path.string() + "' > /dev/null");
    const ChildRun load = run_in_child([&]() -> std::string {
      auto instance = datasource::open_colstore_instance();
      if (!instance) return "";
      datasource::set_colstore_instance_dir(instance->folder());
      ResidentSampler sampler;
      const auto start = std::chrono::steady_clock::now();
      auto doc = datasource::load_document(path);
      const double seconds = seconds_since(start);
      sampler.stop();
      if (!doc.ok() || !std::holds_alternative<datasource::Stored>(doc->channels)) {
        std::fprintf(stderr, "%s\n", doc.ok() ? "not stored" : doc.error().c_str());
        return "";
      }
      const Resident& at = sampler.at_start();
      const Resident& peak = sampler.peak();
      return fmt::format(
          "{:.2f}|anonymous {:.1f} MiB at start, peak +{:.1f} MiB; file-backed {:.1f} MiB at start, peak +{:.1f} MiB; "
          "column store maps {:.1f} MiB",
          seconds, at.anon, peak.anon - at.anon, at.file, peak.file - at.file, store_mib(*doc));
    });
    if (!load.ok || !unzip.ok) return 1;
    const double load_s = std::stod(load.report.substr(0, load.report.find('|')));
    std::printf("round %d (load average %s, then %s):\n  load_document %.2f s (child %.2f s, peak RSS %.0f MiB), "
                "unzip -p %.2f s (peak RSS %.0f MiB), ratio %.2f\n  %s\n",
                round, load_before.c_str(), load_average().c_str(), load_s, load.wall_s, load.max_rss_mib,
                unzip.wall_s, unzip.max_rss_mib, load_s / unzip.wall_s,
                load.report.substr(load.report.find('|') + 1).c_str());
    std::fflush(stdout);
  }
  return 0;
}
