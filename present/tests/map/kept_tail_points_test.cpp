// A long plain tail placed from its kept points: it equals the thinned tail projected afresh
// under every view, a pan reuses the kept points, and a new scale, bearing or thinning remakes
// them.

#include <gtest/gtest.h>

#include <cmath>

#include "present/map/kept_tail_points.h"

namespace present {
namespace {

MapBoat curving_tail_boat() {
  MapBoat boat;
  boat.key = "a";
  for (int i = 0; i <= 20000; ++i) {
    boat.points.push_back({std::nullopt, i * 0.1, 43.0 + 0.01 * std::sin(i * 3e-4), 5.0 + i * 1e-6});
  }
  return boat;
}

std::vector<ScreenPoint> projected_afresh(const MapView& view, const std::vector<const TrackPoint*>& points) {
  std::vector<ScreenPoint> out;
  for (const TrackPoint* p : points) {
    const MapPoint s = view.project(p->lat, p->lon);
    out.push_back({static_cast<float>(s.x), static_cast<float>(s.y)});
  }
  return out;
}

void expect_same_points(const std::vector<ScreenPoint>& placed, const std::vector<ScreenPoint>& fresh,
                        const std::string& where) {
  ASSERT_EQ(placed.size(), fresh.size()) << where;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    ASSERT_EQ(placed[i].x, fresh[i].x) << where << " point " << i;
    ASSERT_EQ(placed[i].y, fresh[i].y) << where << " point " << i;
  }
}

// Places the tail at t under `view` and checks it against the thinned points projected afresh.
void expect_placed_equals_fresh(const KeptTailPoints& points, const MapView& view, const MapBoat& boat, double t,
                                const KeptThinning& thinning, const std::string& where) {
  const TrackWindow w = track_window_at(boat, t, 600, 120);
  std::vector<ScreenPoint> back{{-1, -1}}, ahead{{-1, -1}};  // left over from an earlier tail
  place_thinned_tail(points, view, boat, w, thinning, back, ahead);
  const ThinnedTail tail = thinned_tail(boat, w, thinning);
  expect_same_points(back, projected_afresh(view, tail.back), where + " back");
  expect_same_points(ahead, projected_afresh(view, tail.ahead), where + " ahead");
}

TEST(KeptTailPoints, APlacedTailIsTheThinnedTailProjectedAfresh) {
  const MapBoat boat = curving_tail_boat();
  const MapRect rect{10, 20, 800, 600};
  const MapPoint centre = mercator_unit(43.0, 5.01);
  struct Case {
    double scale, bearing;
  };
  for (const Case c : {Case{3e6, 0.0}, Case{3e6, 33.0}, Case{2.5e7, 271.5}, Case{4e9, 180.0}}) {
    std::optional<KeptThinning> thinning;
    RebuildBudget budget;
    ASSERT_TRUE(keep_thinning(thinning, boat, c.scale, 1, budget));
    const MapView view = MapView::make(centre.x, centre.y, c.scale, c.bearing, rect);
    KeptTailPoints points;
    ASSERT_TRUE(keep_tail_points(points, *thinning, view));
    ASSERT_EQ(points.turned.size(), thinning->kept.size());
    // Windows inside the track, over each end and wholly outside it.
    for (const double t : {-50.0, 10.0, 1000.05, 1999.0, 2500.0}) {
      expect_placed_equals_fresh(points, view, boat, t, *thinning,
                                 "scale " + std::to_string(c.scale) + " bearing " + std::to_string(c.bearing) +
                                     " t " + std::to_string(t));
    }
  }
}

TEST(KeptTailPoints, APanReusesTheKeptPointsAndAZoomTurnOrNewThinningRemakesThem) {
  const MapBoat boat = curving_tail_boat();
  const MapRect rect{0, 0, 640, 480};
  const MapPoint centre = mercator_unit(43.0, 5.01);
  std::optional<KeptThinning> thinning;
  RebuildBudget budget;
  ASSERT_TRUE(keep_thinning(thinning, boat, 3e6, 1, budget));
  MapView view = MapView::make(centre.x, centre.y, 3e6, 20, rect);
  KeptTailPoints points;
  ASSERT_TRUE(keep_tail_points(points, *thinning, view));

  // Panning (another centre or another body) moves every point rigidly.
  for (const MapView panned : {MapView::make(centre.x + 3e-5, centre.y - 1e-5, 3e6, 20, rect),
                               MapView::make(centre.x, centre.y, 3e6, 20, MapRect{50, 70, 300, 200})}) {
    EXPECT_FALSE(keep_tail_points(points, *thinning, panned));
    expect_placed_equals_fresh(points, panned, boat, 1000.05, *thinning, "panned");
  }
  // A zoom within the thinning's step and a turn keep the thinning but not the placed points.
  view = MapView::make(centre.x, centre.y, 3e6 * 1.05, 20, rect);
  EXPECT_FALSE(keep_thinning(thinning, boat, view.scale, 1, budget));
  EXPECT_TRUE(keep_tail_points(points, *thinning, view));
  expect_placed_equals_fresh(points, view, boat, 1000.05, *thinning, "zoomed");
  view = MapView::make(centre.x, centre.y, 3e6 * 1.05, 21, rect);
  EXPECT_TRUE(keep_tail_points(points, *thinning, view));
  EXPECT_FALSE(keep_tail_points(points, *thinning, view));
  expect_placed_equals_fresh(points, view, boat, 1000.05, *thinning, "turned");
  // New data (another model) or a scale off the thinning's step make a new thinning, and the
  // placed points follow it even under the same view.
  const std::uint64_t first_build = thinning->build;
  ASSERT_TRUE(keep_thinning(thinning, boat, view.scale, 2, budget));
  EXPECT_NE(thinning->build, first_build);
  EXPECT_TRUE(keep_tail_points(points, *thinning, view));
  expect_placed_equals_fresh(points, view, boat, 1000.05, *thinning, "new model");
  RebuildBudget another_frame;
  view = MapView::make(centre.x, centre.y, 3e6 * 4, 21, rect);
  ASSERT_TRUE(keep_thinning(thinning, boat, view.scale, 2, another_frame));
  EXPECT_TRUE(keep_tail_points(points, *thinning, view));
  ASSERT_EQ(points.turned.size(), thinning->kept.size());
  expect_placed_equals_fresh(points, view, boat, 1000.05, *thinning, "new scale");
}

}  // namespace
}  // namespace present
