// Race information of many boats, each with many distinct legs (tools/make-expanding-files.py
// race-info-legs, 1.4 million legs a boat unless given): peak memory and wall time of
// `tavio --dump` as a whole program for 1, 6 and 20 boats, and how the load took the race
// information (the column store's line, or the refusal). The documents are generated once, in
// the working folder.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/child_run.h"

namespace fs = std::filesystem;

namespace {

// The first line of the program's log that tells how the column store took the document, or
// the error that refused it.
std::string outcome(const fs::path& log) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find("column store:") != std::string::npos || line.rfind("error:", 0) == 0) return line;
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  const long legs = argc > 1 ? std::atol(argv[1]) : 1'400'000;
  const fs::path log = fs::temp_directory_path() / ("bench-race-info-" + std::to_string(::getpid()) + ".txt");
  for (const int boats : {1, 6, 20}) {
    const std::string name = "race_info_" + std::to_string(boats) + "x" + std::to_string(legs) + ".tvd3";
    if (!fs::exists(name)) {
      const std::string make = "python3 '" EXPANDING_FILES "' race-info-legs '" + name + "' --legs " +
                               std::to_string(legs) + " --boats " + std::to_string(boats);
      if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "could not generate %s\n", name.c_str());
        return 1;
      }
    }
    const bench_support::ChildRun run =
        bench_support::run_command("'" TAVIO_PROGRAM "' --dump '" + name + "' > /dev/null 2> '" + log.string() + "'");
    std::printf("%2d boats (%.1f MiB): wall %.1f s, peak %.0f MiB, %s\n  %s\n", boats,
                static_cast<double>(fs::file_size(name)) / 1048576.0, run.wall_s, run.max_rss_mib,
                run.ok ? "opened" : "failed", outcome(log).c_str());
    std::fflush(stdout);
  }
  fs::remove(log);
  return 0;
}
