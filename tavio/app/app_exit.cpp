// The end of the run: the windows are remembered, the state saved, the statistics report
// printed and the usage session ended.

#include <cstdio>

#include "tavio/app/app.h"
#include "tavio/app/stats_report.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {

std::string App::stats_report() const {
  RunStats stats;
  stats.wall_seconds = seconds_since_start(platform::Clock::now());
  stats.redraws = closed_window_redraws_;
  for (const auto& [id, window] : windows_) stats.redraws += window.frames_drawn;
  stats.windows = windows_.size();
  stats.scrub_test = scrub_test_;
  stats.scrub_seeks = scrub_seeks_;
  return format_stats_report(stats);
}

void App::exiting(platform::EventLoop&) {
  // A start-up that failed ends with its error alone.
  if (!fatal_error_) {
    snapshot_open_windows();
    state_->save();
    const std::string report = stats_report();
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
  }
  telemetry::end_usage_session();
}

}  // namespace tavio
