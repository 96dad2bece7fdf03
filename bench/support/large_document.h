#pragma once
// The large generated document the benchmarks share (10 boats x 30 channels x 10 Hz x 12 h):
// made at `path` on the first run, reused afterwards.

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench/support/child_run.h"
#include "tools/sample_race/large_document.h"

namespace bench_support {

// False (with the error printed) when the document could not be made.
inline bool ensure_large_document(const std::filesystem::path& path) {
  if (std::filesystem::exists(path)) return true;
  const auto t = std::chrono::steady_clock::now();
  if (auto s = tools::write_large_tvd3({}, path); !s.ok()) {
    std::fprintf(stderr, "%s\n", s.error().c_str());
    return false;
  }
  std::printf("generated %s in %.1f s\n", path.c_str(), seconds_since(t));
  std::fflush(stdout);
  return true;
}

}  // namespace bench_support
