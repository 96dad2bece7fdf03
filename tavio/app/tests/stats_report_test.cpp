#include <gtest/gtest.h>

#include "tavio/app/stats_report.h"

namespace tavio {
namespace {

TEST(StatsReportTest, RunWithoutDocument) {
  RunStats stats;
  stats.wall_seconds = 2.04;
  stats.redraws = 123;
  stats.windows = 2;
  EXPECT_EQ(format_stats_report(stats),
            "== tavio stats ==\n"
            "wall=2.0s redraws=123 (~60 fps UI) windows=2\n"
            "no document open\n");
}

TEST(StatsReportTest, ScrubLineAndZeroWall) {
  RunStats stats;
  stats.scrub_test = ScrubTest{0, 12.5, 4, 8};
  stats.scrub_seeks = 3;
  // A wall time of zero divides by 1e-9 s, never by zero.
  EXPECT_EQ(format_stats_report(stats),
            "== tavio stats ==\n"
            "wall=0.0s redraws=0 (~0 fps UI) windows=0\n"
            "scrub-test: 3 seeks issued (0..12.5 s sweep @ 4 Hz, ~3000000000.0 seeks/s actual)\n"
            "no document open\n");
}

TEST(StatsReportTest, DocumentPartFollowsTheHeader) {
  RunStats stats;
  stats.wall_seconds = 1;
  stats.document_lines = "document: Race (/r/race.tvd3)\n";
  EXPECT_EQ(format_stats_report(stats),
            "== tavio stats ==\n"
            "wall=1.0s redraws=0 (~0 fps UI) windows=0\n"
            "document: Race (/r/race.tvd3)\n");
}

}  // namespace
}  // namespace tavio
