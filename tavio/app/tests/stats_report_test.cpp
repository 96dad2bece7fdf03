/*
 * Checks the exact text of the run statistics report: the header and run line, the scrub-test
 * line, the per-document source and window lines, and the levelling and 360-view pieces that feed
 * those lines. Each test fills RunStats, DocumentStats, SessionStats or WindowStats by hand and
 * compares the whole expected text, so any change to wording, spacing or rounding fails here.
 * write_stats_report must stream, in bounded pieces, the same text that format_stats_report
 * returns whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tavio/app/core/stats_report.h"

namespace tavio {
namespace {

TEST(StatsReportTest, RunWithoutDocument) {
  RunStats stats;
  stats.wall_seconds = 2.04;
  stats.redraws = 123;
  stats.windows = 2;
  // 123 redraws over 2.04 s is about 60.3 per second, shown rounded as ~60, while the wall time is
  // shown to one decimal as 2.0s.
  EXPECT_EQ(format_stats_report(stats),
            "== tavio stats ==\n"
            "wall=2.0s redraws=123 (~60 fps UI) windows=2\n"
            "no document open\n");
}

TEST(StatsReportTest, ScrubLineAndZeroWall) {
  RunStats stats;
  stats.scrub_test = ScrubTest{0, 12.5, 4, 8};
  // 3 seeks over the 1e-9 s floor give the 3000000000.0 seeks/s in the expected scrub line.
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
  // Mast draws flat from a gopro-eac source, so its line adds drawn=flat, then its levelling piece
  // as given, then EOF; Onboard's drawn projection equals its source's, so it adds nothing.
  SessionStats eac{"Mast", 7, "gopro-eac", "flat", std::nullopt, " gravity", true, true};
  SessionStats pair{"Rig", 3, "fisheye-pair", "fisheye-pair", std::string("/m/b.mp4"), "", true, false};
  // With 2 s of wall time each fps figure is presented/2: 50 gives 25.0, 7 gives 3.5 and 3 gives
  // 1.5; the sources line counts 3 decoding and 1 parked.
  document.sessions = {flat, parked, eac, pair};
  WindowStats main;
  main.redraws = 8;
  main.leaves = 2;
  // The yaw of 12.25 is printed with one decimal as 12.2; the horizon text is copied as given.
  main.views.push_back({3, 12.25, -4, 75, "Unset (not spherical)"});
  main.selected_boats = {"Fjord Runner", "Kiel Spirit"};
  main.boats = 3;
  WindowStats view;
  view.redraws = 2;
  view.leaves = 1;
  view.overlay_drags = 4;
  view.boats = 3;
  // Windows are numbered from 1 in this order; a window without views gets no view line, and its
  // empty selection prints as 0 of 3 ().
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

// A long name goes out in pieces as the report is made, never gathered whole: the pieces
// together are the report, and none is much longer than the sink's piece of 64 KiB.
TEST(StatsReportTest, ALongNameIsWrittenInPieces) {
  // The name appears twice in the report, as the title and as a selected boat, so about 6,000,000
  // bytes must pass through the sink.
  const std::string name(3'000'000, 'W');
  RunStats stats;
  DocumentStats document;
  document.title = name;
  document.path = "big.tvd3";
  WindowStats window;
  window.selected_boats = {name};
  window.boats = 1;
  document.windows = {window};
  stats.document = document;
  std::string joined;
  std::size_t pieces = 0;
  std::size_t longest = 0;
  write_stats_report(stats, [&](std::string_view piece) {
    joined += piece;
    ++pieces;
    longest = std::max(longest, piece.size());
  });
  EXPECT_EQ(joined, format_stats_report(stats));
  EXPECT_NE(joined.find("document: " + name + " (big.tvd3)\n"), std::string::npos);
  EXPECT_NE(joined.find("  selected boats: 1 of 1 (" + name + ")\n"), std::string::npos);
  // 2 × 3,000,000 / 131,072 is about 45.8, so more than 45 pieces are required, which pieces of at
  // most 128 KiB already force.
  EXPECT_GT(pieces, 2 * name.size() / (128 * 1024));
  EXPECT_LE(longest, 128u * 1024);
}

TEST(StatsReportTest, LevellingPieceOfASession) {
  ::unsetenv("TAVIO_RS_LEVEL_BODY_AXES");
  using datasource::CameraLevellingInfo;
  using datasource::CameraModel;
  using datasource::LevelProvenance;
  // 10 degrees in radians, with acos(-1) as pi; tilted is the straight-down vector (0,-1,0) turned
  // 10 degrees toward +X, giving tilt=10deg, while down gives tilt=0deg.
  const double tilt = 10 * std::acos(-1.0) / 180;
  const datasource::Vec3 tilted{std::sin(tilt), -std::cos(tilt), 0};
  const datasource::Vec3 down{0, -1, 0};
  struct Case {
    std::optional<CameraLevellingInfo> source;
    std::optional<datasource::Vec3> gravity;
    std::string piece;
  };
  // With no levelling info the piece is empty even when gravity is known; with info but no gravity
  // it is just " gravity"; with both it adds the tilt in whole degrees, an axis order and the
  // provenance text.
  const Case cases[] = {
      {std::nullopt, tilted, ""},
      {CameraLevellingInfo{LevelProvenance::MeasuredTwoAttitudes, CameraModel::Max}, std::nullopt, " gravity"},
      {CameraLevellingInfo{LevelProvenance::MeasuredTwoAttitudes, CameraModel::Max}, tilted,
       " gravity(tilt=10deg, -X-Z-Y measured against pixels at two attitudes)"},
      {CameraLevellingInfo{LevelProvenance::MeasuredOneAttitude, CameraModel::OneRs}, down,
       " gravity(tilt=0deg, +Y-X+Z measured against pixels at ONE attitude (provisional))"},
      {CameraLevellingInfo{LevelProvenance::Unmeasured, CameraModel::X4}, tilted,
       " gravity(tilt=10deg, NOT LEVELLED: this camera's sensor axes have not been measured yet (x4))"},
  };
  for (const Case& c : cases) EXPECT_EQ(levelling_piece(c.source, c.gravity), c.piece);
}

TEST(StatsReportTest, LeafViewsOnASphereOrMovedAreListed) {
  ::unsetenv("TAVIO_RS_LEVEL");
  using datasource::ProjectionKind;
  const present::View360 unmoved;
  present::View360 moved;
  moved.yaw = 30;
  moved.horizon = present::HorizonMode::Gravity;
  present::View360 camera;
  camera.horizon = present::HorizonMode::Camera;
  const datasource::CameraLevellingInfo measured{datasource::LevelProvenance::MeasuredTwoAttitudes,
                                                 datasource::CameraModel::Max};
  struct Case {
    const char* what;
    present::View360 view;
    std::optional<ProjectionKind> drawn;
    std::optional<datasource::CameraLevellingInfo> source;
    std::optional<std::string> horizon;
  };
  // Unmoved views are listed for the equirectangular and GoPro EAC cases but not for flat, cube
  // map or no source; a moved view is listed even on a flat source, marked (not spherical).
  const Case cases[] = {
      {"flat and never moved", unmoved, ProjectionKind::Flat, std::nullopt, std::nullopt},
      {"no source and never moved", unmoved, std::nullopt, std::nullopt, std::nullopt},
      {"a cube map is not a sphere", unmoved, ProjectionKind::Cubemap, std::nullopt, std::nullopt},
      {"flat but moved", moved, ProjectionKind::Flat, std::nullopt, "Gravity (not spherical)"},
      {"a sphere without gravity data", unmoved, ProjectionKind::Equirectangular, std::nullopt,
       "camera (fell back from gravity: this recording carries no gravity data to level with) [default]"},
      {"a measured camera", unmoved, ProjectionKind::GoproEac, measured, "gravity [default]"},
      {"held as the camera held it", camera, ProjectionKind::FisheyePair, measured, "camera"},
  };
  for (const Case& c : cases) {
    const std::optional<LeafViewStats> stats = leaf_view_stats(7, c.view, c.drawn, c.source);
    ASSERT_EQ(stats.has_value(), c.horizon.has_value()) << c.what;
    if (!stats) continue;
    EXPECT_EQ(stats->pane, 7u) << c.what;
    EXPECT_EQ(stats->yaw, c.view.yaw) << c.what;
    EXPECT_EQ(stats->horizon, *c.horizon) << c.what;
  }
}

}  // namespace
}  // namespace tavio
