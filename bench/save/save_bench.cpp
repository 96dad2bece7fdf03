// Saving a large document (10 boats x 30 channels x 10 Hz x 12 h) with its segments copied from
// the source archive and with them re-emitted from the column store: time of the save alone and
// peak memory of the process (load included). Each run is a child process so that its peak
// memory is its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "datasource/colstore/instance.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/save_document.h"
#include "tools/sample_race/large_document.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Loads and saves in a child; gives the peak resident memory in MiB (the child prints its times).
double save_in_child(const fs::path& source, const fs::path& target, bool reemit) {
  std::fflush(stdout);  // the child must not print the parent's buffered lines again
  pid_t pid = fork();
  if (pid == 0) {
    auto instance = datasource::open_colstore_instance();
    if (!instance) _exit(1);
    datasource::set_colstore_instance_dir(instance->folder());
    auto load_start = std::chrono::steady_clock::now();
    auto doc = datasource::load_document(source);
    if (!doc.ok()) {
      std::fprintf(stderr, "%s\n", doc.error().c_str());
      _exit(1);
    }
    const double load_s = seconds_since(load_start);
    if (reemit) doc->save_materials = datasource::Reemit{};
    auto save_start = std::chrono::steady_clock::now();
    auto saved = datasource::save_document_tvd3(*doc, target, datasource::SaveContext{});
    const double save_s = seconds_since(save_start);
    if (!saved.ok()) std::fprintf(stderr, "%s\n", saved.error().c_str());
    std::printf("  %s: load %.2f s, save %.2f s, ", reemit ? "re-emitted" : "copied", load_s, save_s);
    std::fflush(stdout);
    _exit(saved.ok() ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "child failed\n");
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path path = argc > 1 ? fs::path(argv[1]) : fs::path("large.tvd3");
  if (!fs::exists(path)) {
    auto t = std::chrono::steady_clock::now();
    if (auto s = tools::write_large_tvd3({}, path); !s.ok()) {
      std::fprintf(stderr, "%s\n", s.error().c_str());
      return 1;
    }
    std::printf("generated %s in %.1f s\n", path.c_str(), seconds_since(t));
  }
  std::printf("source %.1f MiB\n", static_cast<double>(fs::file_size(path)) / 1048576.0);
  const fs::path target = fs::path(path).replace_filename("large-saved.tvd3");
  for (int round = 0; round < 2; ++round) {
    for (bool reemit : {false, true}) {
      const double peak = save_in_child(path, target, reemit);
      std::printf("peak %.0f MiB, written %.1f MiB\n", peak, static_cast<double>(fs::file_size(target)) / 1048576.0);
    }
  }
  fs::remove(target);
  return 0;
}
