// Opening a large document (10 boats x 30 channels x 10 Hz x 12 h): load time and peak memory of
// load_document with the column store, against `unzip -p` of the same archive to /dev/null.
// The load runs in a child process so that its peak memory is its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "datasource/colstore/instance.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/zip/zip_reader.h"
#include "tools/sample_race/large_document.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Runs `body` in a child; gives its wall time and peak resident memory in MiB.
template <class F>
std::pair<double, double> in_child(F body) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  double wall = seconds_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "child failed\n");
  return {wall, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
  fs::path path = argc > 1 ? fs::path(argv[1]) : fs::path("large.tvd3");
  if (!fs::exists(path)) {
    auto t = std::chrono::steady_clock::now();
    auto s = tools::write_large_tvd3({}, path);
    if (!s.ok()) {
      std::fprintf(stderr, "%s\n", s.error().c_str());
      return 1;
    }
    std::printf("generated %s in %.1f s\n", path.c_str(), seconds_since(t));
  }
  auto archive = datasource::open_zip_file(path);
  uint64_t largest = 0, total = 0;
  for (const auto& e : archive->entries) {
    largest = std::max(largest, e.uncompressed_size);
    total += e.uncompressed_size;
  }
  std::printf("file %.1f MiB, %zu members, %.1f MiB uncompressed, largest member %.2f MiB\n",
              static_cast<double>(fs::file_size(path)) / 1048576.0, archive->entries.size(),
              static_cast<double>(total) / 1048576.0, static_cast<double>(largest) / 1048576.0);
  archive = base::make_error("released");

  for (int round = 0; round < 3; ++round) {
    auto [unzip_s, unzip_mib] = in_child([&] {
      std::string command = "unzip -p '" + path.string() + "' > /dev/null";
      return std::system(command.c_str()) == 0;
    });
    auto [load_s, load_mib] = in_child([&] {
      auto instance = datasource::open_colstore_instance();
      if (!instance) return false;
      datasource::set_colstore_instance_dir(instance->folder());
      auto doc = datasource::load_document(path);
      bool ok = doc.ok() && std::holds_alternative<datasource::Stored>(doc->channels);
      if (!doc.ok()) std::fprintf(stderr, "%s\n", doc.error().c_str());
      return ok;
    });
    std::printf("round %d: load_document %.2f s (peak %.0f MiB), unzip -p %.2f s, ratio %.2f\n", round, load_s,
                load_mib, unzip_s, load_s / unzip_s);
  }
  return 0;
}
