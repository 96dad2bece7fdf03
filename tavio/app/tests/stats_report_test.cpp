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

TEST(StatsReportTest, DocumentLines) {
  RunStats stats;
  stats.wall_seconds = 2;
  stats.redraws = 10;
  stats.windows = 2;
  DocumentStats document;
  document.title = "Fjord Runner";
  document.path = "samples/race.tvd3";
  SessionStats flat{"Onboard", 50, "flat", "flat", std::nullopt, "", true, false};
  // A parked session never shows what it would draw.
  SessionStats parked{"Bow", 0, "gopro-eac", "flat", std::nullopt, "", false, false};
  SessionStats eac{"Mast", 7, "gopro-eac", "flat", std::nullopt, " gravity", true, true};
  SessionStats pair{"Rig", 3, "fisheye-pair", "fisheye-pair", std::string("/m/b.mp4"), "", true, false};
  document.sessions = {flat, parked, eac, pair};
  WindowStats main;
  main.redraws = 8;
  main.leaves = 2;
  main.views.push_back({3, 12.25, -4, 75, "Unset (not spherical)"});
  main.selected_boats = {"Fjord Runner", "Kiel Spirit"};
  main.boats = 3;
  WindowStats view;
  view.redraws = 2;
  view.leaves = 1;
  view.overlay_drags = 4;
  view.boats = 3;
  document.windows = {main, view};
  document.unresolved_paths = {"/m/a.mp4", "/m/c.mp4"};
  stats.document = document;
  EXPECT_EQ(format_stats_report(stats),
            "== tavio stats ==\n"
            "wall=2.0s redraws=10 (~5 fps UI) windows=2\n"
            "document: Fjord Runner (samples/race.tvd3)\n"
            "sources: 4 (3 decoding, 1 parked)\n"
            "  Onboard: presented=50 (~25.0 fps) projection=flat\n"
            "  Bow: presented=0 (~0.0 fps) projection=gopro-eac PARKED\n"
            "  Mast: presented=7 (~3.5 fps) projection=gopro-eac drawn=flat gravity EOF\n"
            "  Rig: presented=3 (~1.5 fps) projection=fisheye-pair partner=/m/b.mp4\n"
            "window 1 of 2: redraws=8 (2 leaves)\n"
            "  leaf#3 360 view: yaw=12.2° pitch=-4.0° fov=75.0° horizon=Unset (not spherical)\n"
            "  overlay drags: 0\n"
            "  selected boats: 2 of 3 (Fjord Runner, Kiel Spirit)\n"
            "window 2 of 2: redraws=2 (1 leaves)\n"
            "  overlay drags: 4\n"
            "  selected boats: 0 of 3 ()\n"
            "  unresolved media: /m/a.mp4, /m/c.mp4\n");
}

}  // namespace
}  // namespace tavio
