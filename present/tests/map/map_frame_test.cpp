// One map pane frame without a window: tracking and free views, zoom and pan by pointer and by
// header, labels, markers, dashes and the status line.

#include <gtest/gtest.h>

#include <cmath>

#include "present/map/map_frame.h"
#include "present/map/race_phase.h"

namespace present {
namespace {

// A 400 by 300 pane body; the wheel test hovers at its middle, (200, 150).
const MapRect kBody{0, 0, 400, 300};

// The region holds a span over sel, so the caller's vector must outlive every use of the result.
TrackingRegion region(std::span<const std::string> sel, double t, double before, double after,
                      MapFollow follow = MapFollow::BoatsAndCourse) {
  TrackingRegion r;
  r.selection = sel;
  r.t = t;
  r.before = before;
  r.after = after;
  r.follow = follow;
  return r;
}

// Two boats of 1001 one-second samples, t = 0 to 1000; b lies 0.01° north of a, and both move
// 1e-5° east a second, so each track spans 0.01° of longitude.
MapData two_boats() {
  MapData data;
  for (int b = 0; b < 2; ++b) {
    MapBoat boat;
    boat.key = b == 0 ? "a" : "b";
    for (int i = 0; i <= 1000; ++i) boat.points.push_back({90.0, i * 1.0, 43.0 + b * 0.01, 5.0 + i * 1e-5});
    data.boats.push_back(boat);
  }
  return data;
}

TEST(MapFrame, WheelZoomWhileTrackingStopsAtSixtyFour) {
  const MapData data = two_boats();
  const std::vector<std::string> sel{"a"};
  const MercatorBounds bounds = tracking_bounds(data, region(sel, 500, 60, 15), 0);
  MapViewState state;
  MapPointer wheel;
  wheel.hovered = true;
  wheel.hover = ScreenPoint{200, 150};
  wheel.scroll_y = 400;  // e^1 per frame
  // Each frame rebuilds the view from state before the pointer is applied; the zoom passes 64 on
  // the fifth frame (e^4 ≈ 55, e^5 ≈ 148), so the cap holds well before the tenth.
  for (int i = 0; i < 10; ++i) {
    bool repaint = false;
    FrameView f = map_frame_view(state, bounds, kBody, 0, repaint);
    apply_map_pointer(state, f, wheel);
  }
  EXPECT_EQ(state.tracking_zoom, 64);
  EXPECT_FALSE(state.free_view);
  bool repaint = false;
  const FrameView f = map_frame_view(state, bounds, kBody, 0, repaint);
  EXPECT_EQ(f.zoom, 64);
  EXPECT_EQ(map_status_text(f.free, f.zoom), "Tracking at 64× — double-click to fit");
  MapPointer click;
  click.double_clicked = true;
  FrameView g = f;
  // A double-click on the tracking view sets remove in the result, and while tracking at zoom 1
  // there is no status line at all.
  EXPECT_TRUE(apply_map_pointer(state, g, click).remove);
  EXPECT_EQ(map_status_text(false, 1.0), std::nullopt);
}

TEST(MapFrame, ADraggedViewStaysFreeWhileTheBoatsMove) {
  const MapData data = two_boats();
  const std::vector<std::string> sel{"a"};
  MapViewState state;
  bool repaint = false;
  // Both frames pass the same fourth argument, 30, so only the region's time differs between them.
  FrameView f = map_frame_view(state, tracking_bounds(data, region(sel, 100, 60, 15), 0), kBody, 30, repaint);
  // Boat a's position at t = 100: sample 100 sits 100e-5° east of its start.
  const MapPoint boat_before = f.view.project(43.0, 5.0 + 100e-5);
  MapPointer drag;
  drag.dragged = true;
  drag.drag_x = 25;
  drag.drag_y = -10;
  EXPECT_TRUE(apply_map_pointer(state, f, drag).repaint);
  ASSERT_TRUE(state.free_view);
  // The map follows the pointer.
  const MapPoint boat_after = f.view.project(43.0, 5.0 + 100e-5);
  EXPECT_NEAR(boat_after.x - boat_before.x, 25, 1e-6);
  EXPECT_NEAR(boat_after.y - boat_before.y, -10, 1e-6);
  // Later frames with the boats elsewhere keep the stored view.
  FrameView later = map_frame_view(state, tracking_bounds(data, region(sel, 900, 60, 15), 0), kBody, 30, repaint);
  // The region now centres on t = 900, yet the centre is still the one the drag stored.
  EXPECT_EQ(later.view.centre, f.view.centre);
  EXPECT_TRUE(later.free);
  EXPECT_EQ(map_status_text(later.free, 1), "Free view — double-click to track again");
}

TEST(MapFrame, HeaderZoomDoublesTheFreeScaleAboutTheCentreOrTheTrackingZoom) {
  MercatorBounds bounds(0);
  bounds.include(43, 5);
  bounds.include(43.01, 5.01);
  MapViewState free;
  // Centre (0.51, 0.26) and scale 1e6, as the checks below read them back.
  free.free_view = MapViewState::FreeView{0.51, 0.26, 1e6};
  free.pending_zoom = 2;
  bool repaint = false;
  const FrameView f = map_frame_view(free, bounds, kBody, 0, repaint);
  // A pending zoom of 2 doubles the free scale to 2e6, keeps the centre, asks for a repaint and is
  // reset to 1.
  EXPECT_TRUE(repaint);
  EXPECT_EQ(free.free_view->scale, 2e6);
  EXPECT_NEAR(free.free_view->centre_x, 0.51, 1e-12);
  EXPECT_NEAR(free.free_view->centre_y, 0.26, 1e-12);
  EXPECT_EQ(free.pending_zoom, 1);
  EXPECT_EQ(f.view.scale, 2e6);

  // Without a free view the same pending zoom becomes the tracking zoom, so the scale is the
  // tracking fit times 2.
  MapViewState tracking;
  tracking.pending_zoom = 2;
  repaint = false;
  const FrameView t = map_frame_view(tracking, bounds, kBody, 0, repaint);
  EXPECT_TRUE(repaint);
  EXPECT_EQ(tracking.tracking_zoom, 2);
  EXPECT_EQ(tracking.pending_zoom, 1);
  EXPECT_EQ(t.view.scale, MapView::fit_bounds(bounds, kBody, kTrackingMargin).scale * 2);
}

TEST(MapFrame, AFreezeRequestStoresTheTrackingView) {
  MercatorBounds bounds(0);
  bounds.include(43, 5);
  MapViewState state;
  state.freeze_requested = true;
  bool repaint = false;
  // With no free view yet, the freeze copies this frame's tracking view into free_view and clears
  // the request.
  const FrameView f = map_frame_view(state, bounds, kBody, 0, repaint);
  EXPECT_TRUE(repaint);
  EXPECT_FALSE(state.freeze_requested);
  ASSERT_TRUE(state.free_view);
  EXPECT_EQ(state.free_view->scale, f.view.scale);
}

TEST(MapFrame, FollowingBoatsOnlyFitsTwoHundredMetresAroundThePosition) {
  const MapData data = two_boats();
  const std::vector<std::string> sel{"a"};
  // Following boats only ignores the 600 s tail: the bounds are exactly a 200 m radius box around
  // boat a at t = 500.
  const MercatorBounds boats_only = tracking_bounds(data, region(sel, 500, 600, 15, MapFollow::Boats), 0);
  MercatorBounds box(0);
  const auto at = track_position_at(data.boats[0], 500);
  box.include_radius(at->lat, at->lon, 200);
  EXPECT_EQ(boats_only.min, box.min);
  EXPECT_EQ(boats_only.max, box.max);
  // An unselected boat does not move the tracking view.
  const std::vector<std::string> none_b{"a"};
  // Only a is selected and it keeps one latitude, so the height stays under 1e-6; b, 0.01° north,
  // would add roughly 4e-5.
  const MercatorBounds tails = tracking_bounds(data, region(none_b, 500, 60, 15), 0);
  EXPECT_LT(tails.max.y - tails.min.y, 1e-6);
}

TEST(MapFrame, NothingSelectedFitsEveryTrack) {
  const MapData data = two_boats();
  // An empty selection fits every track whole, not just the 60 s tail: the width is the full 1000
  // × 1e-5° of longitude, at a 360th of a unit per degree.
  const MercatorBounds all = tracking_bounds(data, region({}, 500, 60, 15), 0);
  EXPECT_NEAR(all.max.x - all.min.x, 1000e-5 / 360, 1e-9);
  EXPECT_TRUE(all.any);
}

// The first frame over long tails reads none of them point by point: each long tail gets a
// thinning first, at a scale no coarser than the view fitted to every point, and the fit of the
// thinned tails lies within a point of that view.
TEST(MapFrame, LongTailsGetAThinningBeforeTheirFirstFit) {
  // 20001 samples per boat at 10 Hz, t = 0 to 2000, each weaving 0.004° in latitude, with the
  // boats 0.002° apart.
  MapData data;
  for (int b = 0; b < 2; ++b) {
    MapBoat boat;
    boat.key = b == 0 ? "a" : "b";
    for (int i = 0; i <= 20000; ++i) {
      boat.points.push_back({std::nullopt, i * 0.1, 43.0 + b * 0.002 + 0.004 * std::sin(i * 3e-4), 5.0 + i * 1e-6});
    }
    data.boats.push_back(boat);
  }
  const std::vector<std::string> sel{"a", "b"};
  // t = 1999 with 2000 s behind covers every sample of both tails.
  TrackingRegion whole_tails = region(sel, 1999.0, 2000, 0);
  const double bearing = 30;
  const MapView whole = MapView::fit_bounds(tracking_bounds(data, whole_tails, bearing), kBody, kTrackingMargin);
  std::map<std::string, std::optional<KeptThinning>> thinnings;
  const MapViewState state;
  // 5 is the model serial stamped into each thinning.
  seed_tracking_thinnings(data, whole_tails, bearing, kBody, state, 5, thinnings);
  ASSERT_EQ(thinnings.size(), 2u);
  for (const auto& [key, thinning] : thinnings) {
    ASSERT_TRUE(thinning) << key;
    EXPECT_EQ(thinning->model_serial, 5u);
    EXPECT_GE(thinning->scale_step, thinning_scale_step(whole.scale)) << key;
    // Fewer than 2000 of the 20001 indices survive.
    EXPECT_LT(thinning->kept.size(), 2000u) << key;
  }
  whole_tails.thinnings = &thinnings;
  const MapView thinned = MapView::fit_bounds(tracking_bounds(data, whole_tails, bearing), kBody, kTrackingMargin);
  // The fit through the thinned tails comes within 1% of the scale fitted to every point.
  EXPECT_NEAR(thinned.scale, whole.scale, whole.scale * 0.01);

  // Thinnings of this model are left as they are; another model's are made anew.
  const std::uint64_t build = thinnings.at("a")->build;
  seed_tracking_thinnings(data, whole_tails, bearing, kBody, state, 5, thinnings);
  EXPECT_EQ(thinnings.at("a")->build, build);
  seed_tracking_thinnings(data, whole_tails, bearing, kBody, state, 6, thinnings);
  EXPECT_NE(thinnings.at("a")->build, build);
  EXPECT_EQ(thinnings.at("a")->model_serial, 6u);
  // Short tails, and following the boats only, need none.
  for (const TrackingRegion& r : {region(sel, 1999.0, 60, 0), region(sel, 1999.0, 2000, 0, MapFollow::Boats)}) {
    std::map<std::string, std::optional<KeptThinning>> none;
    seed_tracking_thinnings(data, r, bearing, kBody, state, 5, none);
    EXPECT_TRUE(none.empty());
  }
}

TEST(MapFrame, OverlappingLabelsStackTwoPointsApartTheUpperUnchanged) {
  // Two 40 by 14 labels anchored at (100, 105) and (110, 100) overlap once each sits 6 above and 8
  // right of its anchor.
  std::vector<MapLabel> labels{{100, 105, 40, 14}, {110, 100, 40, 14}};
  const auto order = stack_map_labels(labels);
  // The higher anchor, label 1, is placed first at top 80, left 118; label 0, which would sit at
  // top 85 across it, drops to 80 + 14 + 2 = 96.
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(labels[1].top, 100 - 6 - 14);
  EXPECT_EQ(labels[1].left, 118);
  EXPECT_EQ(labels[0].top, labels[1].top + 14 + 2);
  // Apart ones stay where they are.
  std::vector<MapLabel> apart{{100, 100, 40, 14}, {100, 200, 40, 14}};
  stack_map_labels(apart);
  // 200 - 6 - 14: the plain placement when nothing overlaps.
  EXPECT_EQ(apart[1].top, 200 - 20);
}

TEST(MapFrame, MarkerPointsAlongHeadingLessBearing) {
  // Bearing 90 (east up), heading 90: straight up.
  const auto tri = boat_marker_triangle(50, 50, 90.0 - 90.0);
  // The tip lies 9 px ahead of the centre along the angle, the base 5 px behind it and 10 px wide.
  EXPECT_NEAR(tri[0].x, 50, 1e-5);
  EXPECT_NEAR(tri[0].y, 41, 1e-5);
  EXPECT_NEAR(tri[1].y, 55, 1e-5);
  EXPECT_NEAR(std::fabs(tri[1].x - tri[2].x), 10, 1e-5);
  // An angle of 90 points the tip east, to (9, 0).
  const auto east = boat_marker_triangle(0, 0, 90);
  EXPECT_NEAR(east[0].x, 9, 1e-5);
  EXPECT_NEAR(east[0].y, 0, 1e-5);
}

TEST(MapFrame, DashesAreSixLongWithGapsOfFour) {
  const std::vector<ScreenPoint> line{{0, 0}, {13, 0}, {13, 10}};
  // The polyline is 23 long: dashes cover 0–6, 10–16 and 20–23, the last cut short by the end.
  const auto dashes = dash_polyline(line, 6, 4);
  ASSERT_EQ(dashes.size(), 3u);
  EXPECT_EQ(dashes[0].front().x, 0);
  EXPECT_EQ(dashes[0].back().x, 6);
  EXPECT_EQ(dashes[1].front().x, 10);
  // The second dash turns the corner: 3 along x, then 3 down.
  EXPECT_EQ(dashes[1].size(), 3u);
  EXPECT_NEAR(dashes[1].back().y, 3, 1e-5);
  EXPECT_NEAR(dashes[2].front().y, 7, 1e-5);
  EXPECT_NEAR(dashes[2].back().y, 10, 1e-5);
  // A single point has no length, so no dash.
  EXPECT_TRUE(dash_polyline(std::vector<ScreenPoint>{{0, 0}}, 6, 4).empty());
}

TEST(MapFrame, ATwentyMetreZoneIsDrawnOnlyPastFivePixels) {
  // Pixels per Mercator unit for which 20 m at 45° spans exactly 5 px.
  const double scale = 5 * std::cos(45 * M_PI / 180) * 40075016.686 / 20;
  // At this scale the 20 m zone comes to exactly 5 px, and 1% either side crosses that threshold
  // both ways.
  EXPECT_NEAR(mark_zone_pixels(45, 20, scale), 5, 1e-9);
  EXPECT_GT(mark_zone_pixels(45, 20, scale * 1.01), 5);
  EXPECT_LT(mark_zone_pixels(45, 20, scale * 0.99), 5);
}

}  // namespace
}  // namespace present

namespace present {
namespace {

TEST(KeptThinning, LongTailsKeepTheirEndsAndPointsAPointApart) {
  MapBoat boat;
  boat.key = "a";
  // 20001 samples along one parallel, 1e-6° of longitude apart.
  for (int i = 0; i <= 20000; ++i) boat.points.push_back({std::nullopt, i * 0.1, 43.0, 5.0 + i * 1e-6});
  std::optional<KeptThinning> kept;
  RebuildBudget budget;
  const double scale = 3e6;  // 1e-6° of longitude is about 0.008 points: ~120 points a kept step
  ASSERT_TRUE(keep_thinning(kept, boat, scale, 1, budget));
  // About 20000 × 0.0083 ≈ 167 points of track at this scale, so fewer than 200 are kept.
  EXPECT_LT(kept->kept.size(), 200u);
  EXPECT_EQ(kept->kept.front(), 0u);
  EXPECT_EQ(kept->kept.back(), 20000u);
  // The last gap is skipped: the final index is kept as the end, however close it falls.
  for (std::size_t k = 1; k + 1 < kept->kept.size(); ++k) {
    const MapPoint a = mercator_unit(43.0, boat.points[kept->kept[k - 1]].lon);
    const MapPoint b = mercator_unit(43.0, boat.points[kept->kept[k]].lon);
    EXPECT_GE((b.x - a.x) * scale, 1.0);
  }
  // The same quarter octave keeps it; another model or scale step rebuilds it.
  EXPECT_FALSE(keep_thinning(kept, boat, scale * 1.05, 1, budget));
  EXPECT_TRUE(keep_thinning(kept, boat, scale * 1.5, 1, budget));
  EXPECT_TRUE(keep_thinning(kept, boat, scale * 1.5, 2, budget));
  // A tail keeps its interpolated ends and the point at t.
  const TrackWindow w = track_window_at(boat, 1000.05, 600, 15);
  const ThinnedTail tail = thinned_tail(boat, w, *kept);
  EXPECT_DOUBLE_EQ(tail.back.front()->time, 400.05);
  EXPECT_EQ(tail.back.back()->time, 1000.05);
  EXPECT_EQ(tail.ahead.front()->time, 1000.05);
  EXPECT_DOUBLE_EQ(tail.ahead.back()->time, 1015.05);
  EXPECT_LT(tail.back.size(), 100u);
}

TEST(KeptThinning, TheFitFromKeptPositionsEqualsTheFitOfTheThinnedPoints) {
  MapBoat boat;
  boat.key = "a";
  // A curving track, so the turned box depends on every point.
  for (int i = 0; i <= 20000; ++i) {
    boat.points.push_back({std::nullopt, i * 0.1, 43.0 + 0.01 * std::sin(i * 3e-4), 5.0 + i * 1e-6});
  }
  std::optional<KeptThinning> kept;
  RebuildBudget budget;
  ASSERT_TRUE(keep_thinning(kept, boat, 3e6, 1, budget));
  // One stored Mercator position per kept index.
  ASSERT_EQ(kept->mercator.size(), kept->kept.size());
  for (const double bearing : {0.0, 33.0, 271.5}) {
    // Times before the first sample and after the last are included, as well as the curve's
    // middle.
    for (const double t : {-50.0, 10.0, 1000.05, 1999.0, 2500.0}) {
      const TrackWindow w = track_window_at(boat, t, 600, 120);
      MercatorBounds from_kept(bearing), from_points(bearing);
      include_thinned_tail(from_kept, boat, w, *kept);
      const ThinnedTail tail = thinned_tail(boat, w, *kept);
      for (const TrackPoint* p : tail.back) from_points.include(p->lat, p->lon);
      for (const TrackPoint* p : tail.ahead) from_points.include(p->lat, p->lon);
      // Exact equality: the stored positions must be the very values that projecting each thinned
      // point gives.
      EXPECT_EQ(from_kept.any, from_points.any) << bearing << " " << t;
      EXPECT_EQ(from_kept.min.x, from_points.min.x) << bearing << " " << t;
      EXPECT_EQ(from_kept.min.y, from_points.min.y) << bearing << " " << t;
      EXPECT_EQ(from_kept.max.x, from_points.max.x) << bearing << " " << t;
      EXPECT_EQ(from_kept.max.y, from_points.max.y) << bearing << " " << t;
    }
  }
}

// Up to two steps (half an octave) off waits for the frame's deferrable rebuild; further off or
// another model, at once.
TEST(KeptThinning, AFewStepsOffWaitForTheFramesBudget) {
  MapBoat boat;
  boat.key = "a";
  for (int i = 0; i <= 20000; ++i) boat.points.push_back({std::nullopt, i * 0.1, 43.0, 5.0 + i * 1e-6});
  // 2^(86/4) is where step 86 starts; × 1.1 adds 4 × log2 1.1 ≈ 0.55 of a step, staying inside
  // step 86, as the check below confirms.
  const double step_scale = std::exp2(86 / 4.0);
  const double quarter = std::exp2(0.25);
  RebuildBudget spent;
  spent.deferrable = 0;
  std::optional<KeptThinning> kept;
  ASSERT_TRUE(keep_thinning(kept, boat, step_scale * 1.1, 1, spent));  // none yet
  EXPECT_EQ(kept->scale_step, 86);
  // Steps 88 and 85 are within two of 86, so on the spent budget they wait and the kept step stays
  // 86.
  EXPECT_FALSE(keep_thinning(kept, boat, step_scale * quarter * quarter * 1.1, 1, spent));  // step 88
  EXPECT_FALSE(keep_thinning(kept, boat, step_scale / quarter * 1.1, 1, spent));            // step 85
  EXPECT_EQ(kept->scale_step, 86);
  RebuildBudget budget;
  // A fresh budget pays for one deferred rebuild, to step 87; the next call on it, back to 86,
  // must wait.
  EXPECT_TRUE(keep_thinning(kept, boat, step_scale * quarter * 1.1, 1, budget));
  EXPECT_EQ(kept->scale_step, 87);
  EXPECT_FALSE(keep_thinning(kept, boat, step_scale * 1.1, 1, budget));  // spent this frame
  // 84 is three steps from 87, so it rebuilds even on the spent budget, as does a new model
  // serial.
  EXPECT_TRUE(keep_thinning(kept, boat, step_scale / quarter / quarter * 1.1, 1, spent));  // three steps off
  EXPECT_EQ(kept->scale_step, 84);
  EXPECT_TRUE(keep_thinning(kept, boat, step_scale / quarter / quarter * 1.1, 2, spent));  // another model
}

// Steps are measured without projecting every point: kept points stay a step's point apart in
// Mercator and every dropped point lies within it of the last kept one, at any latitude.
TEST(KeptThinning, KeptPointsAreAStepApartInMercatorAtHighLatitudes) {
  // Latitudes 0, 60 and -78, so a degree of latitude stretches by very different amounts in
  // Mercator.
  for (const double lat0 : {0.0, 60.0, -78.0}) {
    MapBoat boat;
    boat.key = "a";
    for (int i = 0; i <= 20000; ++i) {
      boat.points.push_back({std::nullopt, i * 0.1, lat0 + i * 2e-6 * std::cos(i * 1e-3), 5.0 + i * 1e-6});
    }
    std::optional<KeptThinning> kept;
    RebuildBudget budget;
    const double scale = 4e6;
    ASSERT_TRUE(keep_thinning(kept, boat, scale, 1, budget));
    // One point at the kept step's scale, in Mercator units: 2^(-step/4).
    const double step = 1 / std::exp2(kept->scale_step / 4.0);
    auto distance = [&](std::size_t a, std::size_t b) {
      const MapPoint p = mercator_unit(boat.points[a].lat, boat.points[a].lon);
      const MapPoint q = mercator_unit(boat.points[b].lat, boat.points[b].lon);
      return std::hypot(p.x - q.x, p.y - q.y);
    };
    ASSERT_GT(kept->kept.size(), 20u);
    for (std::size_t k = 1; k < kept->kept.size(); ++k) {
      const std::size_t last = kept->kept[k - 1];
      // The last kept index is excused from the minimum gap, since the end is kept regardless.
      if (k + 1 < kept->kept.size()) EXPECT_GE(distance(last, kept->kept[k]), step * (1 - 1e-6)) << lat0 << " " << k;
      for (std::size_t dropped = last + 1; dropped < kept->kept[k]; ++dropped) {
        ASSERT_LT(distance(last, dropped), step * (1 + 1e-6)) << lat0 << " " << dropped;
      }
      EXPECT_EQ(kept->mercator[k], mercator_unit(boat.points[kept->kept[k]].lat, boat.points[kept->kept[k]].lon));
    }
  }
}

}  // namespace
TEST(MapFrame, ALabelShowsAtMostTheNamesFirst1024CodePoints) {
  // 1024 'é', two bytes each in UTF-8: 2048 bytes, exactly at the limit in code points.
  const std::string accents = [] {
    std::string text;
    for (int i = 0; i < 1024; ++i) text += "\u00e9";
    return text;
  }();
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"Blue", "Blue"},
      {accents, accents},
      {accents + "x", accents + "\u2026"},
      {std::string(20'000'000, 'W'), std::string(1024, 'W') + "\u2026"},
  };
  // The cut counts code points, not bytes: 1024 'é' pass whole, one more character becomes an
  // ellipsis, and a 20-million-byte name keeps 1024 letters.
  for (const auto& c : cases) EXPECT_EQ(map_label_text(c.name), c.shown) << c.name.size();
}

}  // namespace present
