#include <gtest/gtest.h>

#include <limits>

#include "present/media_pane/overlay_placement.h"

namespace present {
namespace {

TEST(OverlayPlacement, DragsStayInsideTheBody) {
  struct Case {
    const char* name;
    OverlayPlace start;
    float dx, dy;
    float x, y;
  };
  // A 300 × 200 overlay in a 640 × 360 body.
  for (const Case& c : {
           Case{"inside", {10, 10}, 25, 5, 35, 15},
           Case{"past the right and bottom edges", {300, 100}, 200, 200, 340, 160},
           Case{"left of and above the corner", {20, 20}, -50, -80, 0, 0},
       }) {
    const OverlayPlace moved = dragged_overlay_place(c.start, c.dx, c.dy, 640, 360, 300, 200);
    EXPECT_EQ(moved.x, c.x) << c.name;
    EXPECT_EQ(moved.y, c.y) << c.name;
  }
  // An overlay larger than the body stays at the corner.
  EXPECT_EQ(dragged_overlay_place({50, 50}, 10, 10, 200, 100, 300, 200), (OverlayPlace{0, 0}));
}

TEST(OverlayPlacement, ARememberedPlaceComesBackIntoAShrunkBody) {
  // Dragged to (900, 500) in a big body; the pane shrank to 640 × 360 since.
  const OverlayPlace remembered{900, 500, 300, 200};
  EXPECT_EQ(overlay_place_in_body(remembered, 640, 360), (OverlayPlace{340, 160, 300, 200}));
  EXPECT_EQ(overlay_place_in_body({30, 40, 300, 200}, 640, 360), (OverlayPlace{30, 40, 300, 200}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(overlay_place_in_body({nan, 40, 0, 0}, 640, 360).x, 0.0f);
}

TEST(OverlayPlacement, ScaleFollowsTheBody) {
  // Auto: six metrics in a 540-point body with the overlay at y 10.
  EXPECT_EQ(overlay_scale_in_body(OverlayScale::automatic(), 540, 10, 6), 1.0f);
  EXPECT_EQ(overlay_scale_in_body(OverlayScale::automatic(), 2160, 10, 6), 2.0f);
  // 100.9 available points hold 100 whole points.
  EXPECT_NEAR(overlay_scale_in_body(OverlayScale::automatic(), 110.9f, 10, 1), 100.0f / 119.8f, 1e-6);
  // The overlay below the body leaves no room: the smallest scale.
  EXPECT_EQ(overlay_scale_in_body(OverlayScale::automatic(), 300, 400, 2), 0.25f);
  EXPECT_EQ(overlay_scale_in_body(OverlayScale::fixed(0), 540, 10, 6), 1.0f);
  EXPECT_EQ(overlay_scale_in_body(OverlayScale::fixed(std::numeric_limits<float>::infinity()), 540, 10, 6), 1.0f);
  EXPECT_EQ(overlay_scale_in_body(OverlayScale::fixed(1.5f), 540, 10, 6), 1.5f);
}

TEST(OverlayPlacement, MetricsBeforeTheGunWhileARaceIsInItsPreStart) {
  MetricSet set;
  set.before_gun = {Metric{{"Bsp"}, "BSP", 1, "kn"}};
  set.after_gun = {Metric{{"Tws"}, "TWS", 1, "kn"}, Metric{{"Twa"}, "TWA", 0, "°"}};
  MapData races;
  MapCourse course;
  course.window_start = 1000;
  course.end = 5000;
  races.courses.push_back(course);
  EXPECT_EQ(&overlay_metrics_at(set, races, 999), &set.after_gun);  // no race yet
  EXPECT_EQ(&overlay_metrics_at(set, races, 1000), &set.before_gun);
  EXPECT_EQ(&overlay_metrics_at(set, races, 1299.5), &set.before_gun);
  EXPECT_EQ(&overlay_metrics_at(set, races, 1300), &set.after_gun);  // the gun
  EXPECT_EQ(&overlay_metrics_at(set, MapData{}, 1100), &set.after_gun);
}

TEST(OverlayPlacement, LinesCountTheLongestRow) {
  EXPECT_EQ(overlay_lines({}), 0u);
  OverlayRow a, b;
  a.cells = {{"BSP", "7.1"}};
  b.cells = {{"BSP", "7.1"}, {"TWS", "12"}, {"TWA", "40"}};
  EXPECT_EQ(overlay_lines({a, b}), 3u);
}

}  // namespace
}  // namespace present
