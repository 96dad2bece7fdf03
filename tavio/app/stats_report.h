#pragma once
// The plain-text statistics report printed on standard output when the program ends.

#include <cstdint>
#include <optional>
#include <string>

#include "tavio/app/launch_options.h"

namespace tavio {

struct RunStats {
  double wall_seconds = 0;
  std::uint64_t redraws = 0;  // of open and closed document windows
  std::uint64_t windows = 0;  // open document windows
  std::optional<ScrubTest> scrub_test;
  std::uint64_t scrub_seeks = 0;
  // The document part of the report; none when no document is open.
  std::optional<std::string> document_lines;
};

// Every line ends with a newline; rates divide by max(wall, 1e-9).
std::string format_stats_report(const RunStats& stats);

}  // namespace tavio
