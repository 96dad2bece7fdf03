// Web-Mercator viewport: projection, turning, zoom and fitting, checked against PROJ.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "datasource/tests/temp_folder.h"
#include "present/map/projection.h"
#include "tools/fixtures/run_tool.h"

namespace present {
namespace {

// Metres of the spherical Web-Mercator plane (EPSG:3857) from unit coordinates.
constexpr double WEB_MERCATOR_RADIUS = 6378137.0;
// Unit x runs 0 to 1 across the world, so it maps linearly onto ±πR metres: x = 0.5 gives 0 and x
// = 1 gives πR.
double metres_x(MapPoint p) { return (p.x - 0.5) * 2 * std::numbers::pi * WEB_MERCATOR_RADIUS; }
// Unit y grows southward while EPSG:3857 northing grows northward, hence 0.5 − y rather than y −
// 0.5.
double metres_y(MapPoint p) { return (0.5 - p.y) * 2 * std::numbers::pi * WEB_MERCATOR_RADIUS; }

// Writes the points to a file, projects them with the cs2cs tool and compares each against
// mercator_unit converted to metres, within one millimetre.
TEST(MapProjection, AgreesWithProjToAMillimetre) {
  const double points[][2] = {{0, 0},        {0.5, 0.25},     {50.8, -1.3},   {-33.86, 151.21}, {60, 179.999},
                              {-60, -179.5}, {70.5, 25.7},    {78.2, 15.6},   {-77.85, 166.67}, {84.9, -45.0},
                              {85.05, 10},   {-85.05, -120},  {43.29, 5.36},  {1e-9, -1e-9},    {37.8, -122.4}};
  test_support::TempFolder folder;
  const auto input = folder.path() / "points.txt";
  {
    std::ofstream out(input);
    // Seventeen significant digits let every double round-trip through the text file, so cs2cs
    // projects exactly the inputs mercator_unit sees.
    out.precision(17);
    for (const auto& p : points) out << p[0] << ' ' << p[1] << '\n';  // EPSG:4326 takes latitude first
  }
  // Six decimals of a metre is far finer than the 1e-3 tolerance, so the tool's rounding cannot
  // fail a comparison.
  const auto run = tools::run_tool({"cs2cs", "-f", "%.6f", "EPSG:4326", "EPSG:3857", input.string()});
  ASSERT_EQ(run.exit_code, 0) << "cs2cs (proj-bin) must be installed";
  std::istringstream lines(run.out);
  for (const auto& p : points) {
    double x = 0, y = 0, z = 0;
    // Each output line holds easting, northing and a height; the height is read only to advance
    // the stream.
    ASSERT_TRUE(lines >> x >> y >> z) << run.out;
    const MapPoint u = mercator_unit(p[0], p[1]);
    EXPECT_NEAR(metres_x(u), x, 1e-3) << p[0] << ' ' << p[1];
    EXPECT_NEAR(metres_y(u), y, 1e-3) << p[0] << ' ' << p[1];
  }
}

TEST(MapProjection, LatitudesClampAtTheMercatorLimit) {
  // Latitudes past the limit clamp to it, so 90 projects like MERCATOR_MAX_LAT and lands on the
  // top edge, y = 0.
  EXPECT_EQ(mercator_unit(90, 0).y, mercator_unit(MERCATOR_MAX_LAT, 0).y);
  EXPECT_NEAR(mercator_unit(90, 0).y, 0.0, 1e-12);
  EXPECT_NEAR(mercator_unit(-90, 0).y, 1.0, 1e-12);
  EXPECT_EQ(mercator_unit(0, 0), (MapPoint{0.5, 0.5}));
  EXPECT_EQ(mercator_unit(0, -180).x, 0.0);
  EXPECT_EQ(mercator_unit(0, 180).x, 1.0);
  // x = (lon + 180) / 360 unwrapped, so 540 gives 720 / 360 = 2.
  EXPECT_DOUBLE_EQ(mercator_unit(0, 540).x, 2.0);  // longitudes are not wrapped
}

TEST(MapProjection, BearingsNormaliseOnConstruction) {
  const MapRect rect{0, 0, 400, 300};
  const struct {
    double given, held;
  } cases[] = {{-90, 270}, {725, 5}, {360, 0}, {0, 0}, {359.5, 359.5}, {-720, 0}};
  // Bearings fold into [0, 360): −90 becomes 270, 725 becomes 5, −720 becomes 0.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(MapView::make(0.5, 0.5, 1000, c.given, rect).bearing, c.held) << c.given;
  // Non-finite bearings pass through unchanged rather than being folded.
  EXPECT_TRUE(std::isnan(MapView::make(0.5, 0.5, 1000, NAN, rect).bearing));
  EXPECT_TRUE(std::isinf(MapView::make(0.5, 0.5, 1000, INFINITY, rect).bearing));
  // Scale is clamped at both ends.
  EXPECT_EQ(MapView::make(0.5, 0.5, 1, 0, rect).scale, MAP_MIN_SCALE);
  EXPECT_EQ(MapView::make(0.5, 0.5, 1e15, 0, rect).scale, MAP_MAX_SCALE);
}

TEST(MapProjection, ProjectsAboutTheCentreWithTheBearingUp) {
  const MapRect rect{10, 20, 400, 300};
  const MapPoint c = mercator_unit(50, -1);
  const MapView north = MapView::make(c.x, c.y, 1e6, 0, rect);
  const MapPoint at = north.project(50, -1);
  // The centre projects to the middle of the rectangle: 10 + 400 / 2 = 210 and 20 + 300 / 2 = 170.
  EXPECT_NEAR(at.x, 210, 1e-9);
  EXPECT_NEAR(at.y, 170, 1e-9);
  // East of the centre is right with north up and up with east up (bearing 90).
  EXPECT_GT(north.project(50, -0.99).x, 210);
  const MapView east = MapView::make(c.x, c.y, 1e6, 90, rect);
  const MapPoint e = east.project(50, -0.99);
  EXPECT_NEAR(e.x, 210, 1e-6);
  EXPECT_LT(e.y, 170);
  // The turn and its inverse cancel.
  const MapPoint q = unturn_by_bearing(turn_by_bearing({0.3, 0.7}, 33), 33);
  EXPECT_NEAR(q.x, 0.3, 1e-15);
  EXPECT_NEAR(q.y, 0.7, 1e-15);
}

TEST(MapProjection, ZoomKeepsThePointUnderTheCursor) {
  const MapRect rect{0, 0, 800, 600};
  const MapPoint c = mercator_unit(43.3, 5.3);
  // Repeated at several bearings so the pivot holds under rotation as well.
  for (const double bearing : {0.0, 37.0, 270.0}) {
    MapView view = MapView::make(c.x, c.y, 5e5, bearing, rect);
    const MapPoint before = view.project(43.31, 5.32);
    view.zoom_about(before.x, before.y, 3.5);
    // 5e5 × 3.5 = 1.75e6.
    EXPECT_DOUBLE_EQ(view.scale, 1.75e6);
    const MapPoint after = view.project(43.31, 5.32);
    EXPECT_NEAR(after.x, before.x, 1e-6) << bearing;
    EXPECT_NEAR(after.y, before.y, 1e-6) << bearing;
  }
}

TEST(MapProjection, ZoomStopsAtTheLargestScale) {
  const MapRect rect{0, 0, 800, 600};
  MapView view = MapView::make(0.5, 0.5, 1e11, 0, rect);
  // The cursor is 200 px right of the rectangle's middle (400) and on its middle row, so only the
  // centre's x shifts.
  view.zoom_about(600, 300, 100);  // would be 1e13
  EXPECT_EQ(view.scale, MAP_MAX_SCALE);
  // The point under the cursor stays: the centre moved by 200 px at the old scale minus 200 px
  // at the new one.
  EXPECT_NEAR(view.centre.x, 0.5 + 200 / 1e11 - 200 / 1e12, 1e-15);
  // Row 300 is the middle of a 600 px height, so y needs no correction.
  EXPECT_DOUBLE_EQ(view.centre.y, 0.5);
}

TEST(MapProjection, FittingOnePointUsesTheSinglePointSpan) {
  MercatorBounds bounds(0);
  bounds.include(43.3, 5.3);
  const MapRect rect{0, 0, 400, 300};
  // A single point has zero span, so the scale comes from the fixed single-point span and the
  // point sits at the middle, (200, 150).
  const MapView view = MapView::fit_bounds(bounds, rect, 0.1);
  EXPECT_DOUBLE_EQ(view.scale, 600000);
  const MapPoint at = view.project(43.3, 5.3);
  EXPECT_NEAR(at.x, 200, 1e-9);
  EXPECT_NEAR(at.y, 150, 1e-9);
}

TEST(MapProjection, FittingEmptyBoundsShowsTheWorld) {
  const MercatorBounds bounds(-30);
  const MapView view = MapView::fit_bounds(bounds, {0, 0, 400, 300}, 0.1);
  EXPECT_EQ(view.centre, (MapPoint{0.5, 0.5}));
  EXPECT_EQ(view.scale, 128);
  // With nothing to fit the view shows the whole world, keeping the bounds' bearing folded from
  // −30 to 330.
  EXPECT_EQ(view.bearing, 330);
}

TEST(MapProjection, FittingLeavesTheMargin) {
  const MapRect rect{0, 0, 1000, 500};
  const struct {
    double margin, share;
  } cases[] = {{0.1, 0.8}, {0.6, 0.1}, {0.45, 0.1}, {-1, 1.0}, {NAN, 0.05}, {0, 1.0}};
  // At 45 degrees the bounds are taken in the turned plane, so their span differs from the
  // north-up one.
  for (const double bearing : {0.0, 45.0}) {
    MercatorBounds bounds(bearing);
    bounds.include(43.30, 5.30);
    bounds.include(43.32, 5.36);
    for (const auto& c : cases) {
      const MapView view = MapView::fit_bounds(bounds, rect, c.margin);
      const double sx = rect.width * c.share / (bounds.max.x - bounds.min.x);
      const double sy = rect.height * c.share / (bounds.max.y - bounds.min.y);
      // The smaller of the two fits is used so both width and height fit.
      EXPECT_DOUBLE_EQ(view.scale, std::min(sx, sy)) << c.margin;
      // Both points lie inside the rectangle, symmetric about its middle.
      const MapPoint a = view.project(43.30, 5.30), b = view.project(43.32, 5.36);
      EXPECT_NEAR((a.x + b.x) / 2, 500, 1e-6);
      EXPECT_NEAR((a.y + b.y) / 2, 250, 1e-6);
    }
  }
}

TEST(MapProjection, BoundsAccumulateInTheTurnedPlane) {
  MercatorBounds bounds(0);
  EXPECT_FALSE(bounds.any);
  // Non-finite coordinates are ignored and leave the bounds empty.
  bounds.include(NAN, 5);
  bounds.include(43, INFINITY);
  EXPECT_FALSE(bounds.any);
  bounds.include_radius(43.3, 5.3, 0);  // only the point
  EXPECT_TRUE(bounds.any);
  EXPECT_EQ(bounds.min, bounds.max);
  EXPECT_EQ(bounds.min, mercator_unit(43.3, 5.3));

  MercatorBounds around(0);
  // 1111.32 m is 0.01 degree of latitude at 111132 m per degree; the longitude half-width grows by
  // 1 / cos(lat).
  around.include_radius(43.3, 5.3, 1111.32);
  const MapPoint lo = mercator_unit(43.3 + 0.01, 5.3 - 0.01 / std::cos(43.3 * std::numbers::pi / 180));
  EXPECT_NEAR(around.min.x, lo.x, 1e-15);
  EXPECT_NEAR(around.min.y, lo.y, 1e-15);

  // At the pole the longitude half-width is 0.
  EXPECT_EQ(radius_half_widths(90, 111132).lon, 0);
  EXPECT_EQ(radius_half_widths(90, 111132).lat, 1);
  MercatorBounds pole(0);
  pole.include_radius(90, 12, 1000);
  EXPECT_EQ(pole.min.x, pole.max.x);

  MercatorBounds reversed(0);
  // Reversed ranges and NaN corners add nothing.
  reversed.include_box(44, 43, 5, 6);
  reversed.include_box(43, 44, 6, 5);
  reversed.include_box(NAN, 44, 5, 6);
  EXPECT_FALSE(reversed.any);
  MercatorBounds box(0);
  // Corners with an infinite longitude are skipped, so only the two at longitude 5 remain and the
  // box has no width.
  box.include_box(43, 44, 5, INFINITY);  // only the two finite corners
  EXPECT_TRUE(box.any);
  EXPECT_EQ(box.min.x, box.max.x);
}

}  // namespace
}  // namespace present
