// The coloured track's vertex at the playhead: each frame replaces the kept ribbon's stretch
// under the playhead by two stretches that meet at the boat's interpolated position, in the
// style of the wind interpolated there.

#include "present/map/playhead_vertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "present/tests/map/map_fixture.h"

namespace present {
namespace {

using namespace testing_support;

// The wind backs ten degrees at once at 300 s: the stretch across that moment runs from one
// end of the shift ramp to the other, and the wind halfway along it is the reference.
double stepped_wind(double t) { return t < 300 ? 190 : 210; }

struct PlayheadVertexTest : ::testing::Test {
  PresentationModel model;
  std::optional<TrackColouring> colouring;
  std::optional<KeptRibbon> kept;
  MapView view;

  void SetUp() override {
    std::vector<TestBoat> boats;
    add_map_boat(model, boats, {.key = "a", .start = 0, .seconds = 600, .twd_of = stepped_wind});
    model.analysis = model_of(boats);
    model.analysis.serial = 3;
    const std::vector<std::string> keys{"a"};
    const std::vector<Rgb> colours{pack_rgb(255, 0, 0)};
    prepare_track_colouring(model, colouring, keys, colours, 100.05, 500.05,
                            {MapMode::Tactical, MapColorMode::PortStbd, PerformanceMetric::VmgPercOfTarget});
    ASSERT_TRUE(colouring && colouring->entry("a"));
    const BoatTrackColours& e = entry();
    const ColouredPath path(e, track());
    const MapPoint mid = path.position(path.size() / 2);
    view = MapView::make(mid.x, mid.y, 3e7, 30, MapRect{0, 0, 800, 600});
    RebuildBudget budget;
    ASSERT_TRUE(keep_ribbon(kept, *colouring, e, track(), view, 1.0f, budget));
  }
  const BoatTrackColours& entry() const { return *colouring->entry("a"); }
  const MapBoat& track() const { return model.map.boats.front(); }
  std::optional<PlayheadSplice> splice_at(double t) const { return playhead_splice(*kept, *colouring, entry(), track(), t); }
  // A point of the kept mesh's plane on screen under the view it was made in.
  ScreenPoint placed(ScreenPoint p) const { return ribbon_placement(*kept, view).apply(p.x, p.y, p); }
};

TEST_F(PlayheadVertexTest, TheStretchUnderThePlayheadMeetsAtTheBoatInTheWindThere) {
  const double t = 299.95;  // halfway between two track points, across the wind's step
  const auto splice = splice_at(t);
  ASSERT_TRUE(splice);
  const RibbonMesh& mesh = splice->mesh;
  ASSERT_EQ(mesh.anchors.size(), 3u);  // a straight track: one run at the vertex
  ASSERT_EQ(mesh.vertices.size(), 12u);
  EXPECT_EQ(mesh.indices.size(), 2 * kRibbonStretchIndices);

  // The vertex stands where the boat is at the playhead.
  const std::optional<TrackPoint> boat = track_position_at(track(), t);
  ASSERT_TRUE(boat);
  const MapPoint want = view.project(boat->lat, boat->lon);
  const ScreenPoint got = placed(mesh.anchors[1]);
  EXPECT_NEAR(got.x, want.x, 0.01);
  EXPECT_NEAR(got.y, want.y, 0.01);

  // Its colour and width are the wind's there, not a blend of its neighbours'.
  const BoatTrackColours& e = entry();
  const TrackStyle style = colouring_style(*colouring, e.colour_scale, track_sample_at(e, track(), t));
  const RibbonVertex& inner = mesh.vertices[5];
  EXPECT_EQ((Rgb{pack_rgb(inner.r, inner.g, inner.b)}), style.colour);
  EXPECT_EQ(inner.a, 255);
  EXPECT_NEAR(std::hypot(mesh.vertices[5].x - mesh.vertices[6].x, mesh.vertices[5].y - mesh.vertices[6].y),
              style.width - 1.0f, 1e-3);
  const RibbonVertex& before = mesh.vertices[1];
  const RibbonVertex& after = mesh.vertices[9];
  EXPECT_NE(pack_rgb(before.r, before.g, before.b), style.colour);
  EXPECT_NE(pack_rgb(after.r, after.g, after.b), style.colour);
  EXPECT_NE(pack_rgb(before.r, before.g, before.b), pack_rgb(after.r, after.g, after.b));
}

// Wherever the playhead is, the splice's ends are the kept mesh's own runs at the ends of the
// left-out stretch, and that stretch is exactly the kept triangles between those two runs.
TEST_F(PlayheadVertexTest, TheLeftOutStretchIsTheOneTheSpliceJoins) {
  const RibbonMesh& kept_mesh = kept->mesh;
  int spliced = 0;
  for (double t = 100.1; t < 500; t += 3.33) {
    const auto splice = splice_at(t);
    if (!splice) continue;
    ++spliced;
    ASSERT_EQ(splice->skip_count, kRibbonStretchIndices);
    ASSERT_LE(splice->skip_first + splice->skip_count, kept_mesh.indices.size());
    std::set<std::uint32_t> runs;
    for (std::uint32_t i = splice->skip_first; i < splice->skip_first + splice->skip_count; ++i) {
      runs.insert(kept_mesh.indices[i] / 4);
    }
    ASSERT_EQ(runs.size(), 2u) << t;
    const std::uint32_t first = *runs.begin(), last = *runs.rbegin();
    EXPECT_EQ(last, first + 1);
    const RibbonMesh& mesh = splice->mesh;
    for (std::uint32_t lane = 0; lane < 4; ++lane) {
      EXPECT_EQ(mesh.vertices[lane].x, kept_mesh.vertices[4 * first + lane].x);
      EXPECT_EQ(mesh.vertices[lane].y, kept_mesh.vertices[4 * first + lane].y);
      const std::size_t end = mesh.vertices.size() - 4 + lane;
      EXPECT_EQ(mesh.vertices[end].x, kept_mesh.vertices[4 * last + lane].x);
      EXPECT_EQ(mesh.vertices[end].y, kept_mesh.vertices[4 * last + lane].y);
    }
    // The vertex lies along the stretch, between its ends.
    const ScreenPoint a = kept_mesh.anchors[first], b = kept_mesh.anchors[last], v = mesh.anchors[1];
    const float along = ((v.x - a.x) * (b.x - a.x) + (v.y - a.y) * (b.y - a.y)) /
                        ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    EXPECT_GT(along, 0.0f) << t;
    EXPECT_LT(along, 1.0f) << t;
  }
  EXPECT_GT(spliced, 100);
}

TEST_F(PlayheadVertexTest, NoSpliceWhereAPointIsTheVertexOrOutsideThePath) {
  const BoatTrackColours& e = entry();
  struct Case {
    double t;
    const char* why;
  };
  for (const Case& c : {Case{100.05, "the span's start"}, Case{500.05, "the span's end"}, Case{50, "before the span"},
                        Case{550, "after the span"}, Case{track().points[e.first + 40].time, "a track point"},
                        Case{std::nan(""), "no playhead"}}) {
    EXPECT_FALSE(splice_at(c.t)) << c.why;
  }
  // An entry whose points the track does not hold gives none rather than a guess.
  BoatTrackColours bare = e;
  bare.first = track().points.size();
  EXPECT_FALSE(playhead_splice(*kept, *colouring, bare, track(), 299.95));
}

}  // namespace
}  // namespace present
