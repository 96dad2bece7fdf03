#include "tavio/app/stats_report.h"

#include <fmt/format.h>

#include <algorithm>

#include "tavio/app/window_placement.h"

namespace tavio {

std::string format_stats_report(const RunStats& stats) {
  const double wall = std::max(stats.wall_seconds, 1e-9);
  std::string out = "== tavio stats ==\n";
  out += fmt::format("wall={:.1f}s redraws={} (~{:.0f} fps UI) windows={}\n", stats.wall_seconds, stats.redraws,
                     static_cast<double>(stats.redraws) / wall, stats.windows);
  if (stats.scrub_test) {
    out += fmt::format("scrub-test: {} seeks issued ({}..{} s sweep @ {:.0f} Hz, ~{:.1f} seeks/s actual)\n",
                       stats.scrub_seeks, shortest_decimal(stats.scrub_test->from),
                       shortest_decimal(stats.scrub_test->to), stats.scrub_test->hz,
                       static_cast<double>(stats.scrub_seeks) / wall);
  }
  if (!stats.document_lines) {
    out += "no document open\n";
    return out;
  }
  out += *stats.document_lines;
  return out;
}

}  // namespace tavio
