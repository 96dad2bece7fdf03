// The document report of a large document (10 boats x 30 channels x 10 Hz x 12 h): wall time and
// peak memory of `tavio --dump` as a whole program, measured by /usr/bin/time -v, report sent to
// /dev/null. The document is generated once, beside the benchmark's working folder.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "bench/support/large_document.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The value of one "Name: value" line of /usr/bin/time -v.
std::string time_field(const std::string& report, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex("\\s" + name + ": ([^\n]+)"))) return "?";
  return m[1].str();
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path path = argc > 1 ? fs::path(argv[1]) : fs::path("large.tvd3");
  if (!bench_support::ensure_large_document(path)) return 1;
  std::printf("document %.1f MiB\n", static_cast<double>(fs::file_size(path)) / 1048576.0);
  std::fflush(stdout);  // before the program's own log lines
  const fs::path timing = fs::temp_directory_path() / ("bench-dump-" + std::to_string(::getpid()) + ".txt");
  for (int round = 0; round < 3; ++round) {
    const std::string command = "/usr/bin/time -v -o '" + timing.string() + "' '" TAVIO_PROGRAM "' --dump '" +
                                path.string() + "' > /dev/null";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "tavio --dump failed (status %d)\n", status);
      return 1;
    }
    const std::string report = read_text(timing);
    const double peak_kib = std::atof(time_field(report, "Maximum resident set size \\(kbytes\\)").c_str());
    std::printf("round %d: wall %s, peak %.0f MiB\n", round,
                time_field(report, "Elapsed \\(wall clock\\) time \\(h:mm:ss or m:ss\\)").c_str(), peak_kib / 1024.0);
    std::fflush(stdout);
  }
  fs::remove(timing);
  return 0;
}
