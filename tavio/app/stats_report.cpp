/*
 * Builds the end-of-run report from RunStats. It has a header, a line of wall time, redraws and UI
 * frame rate, an optional scrub-test line, and then either the document's lines or a note that
 * none is open.
 */
#include "tavio/app/stats_report.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/number_text.h"

namespace tavio {

using base::fixed_number;
using base::plain_number;

std::string format_stats_report(const RunStats& stats) {
  // The clamp keeps a zero wall time from dividing by zero; 120 redraws over 0 s then read as
  // 1.2e11 fps rather than infinity.
  const double wall = std::max(stats.wall_seconds, 1e-9);
  std::string out = "== tavio stats ==\n";
  out += fmt::format("wall={}s redraws={} (~{} fps UI) windows={}\n", fixed_number(stats.wall_seconds, 1),
                     stats.redraws, fixed_number(static_cast<double>(stats.redraws) / wall, 0), stats.windows);
  if (stats.scrub_test) {
    out += fmt::format("scrub-test: {} seeks issued ({}..{} s sweep @ {} Hz, ~{} seeks/s actual)\n",
                       stats.scrub_seeks, plain_number(stats.scrub_test->from), plain_number(stats.scrub_test->to),
                       fixed_number(stats.scrub_test->hz, 0),
                       fixed_number(static_cast<double>(stats.scrub_seeks) / wall, 1));
  }
  if (!stats.document_lines) {
    out += "no document open\n";
    return out;
  }
  out += *stats.document_lines;
  return out;
}

}  // namespace tavio
