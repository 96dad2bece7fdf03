/*
 * Checks apply_view360_input. It updates a View360 (yaw, pitch, field of view and horizon mode) in
 * place from one View360Input. It returns a View360Change pair: the first flag is set when the
 * view moved, and the second when the view should be saved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "present/media_pane/view360_input.h"

namespace present {
namespace {

// A drag of one body height turns the view by one field of view: 300 / 300 × 90 = 90 degrees of
// pitch. Pitch is clamped to ±90, and yaw wraps into 0 to 360.
TEST(View360Input, DragsTurnTheViewByOneFieldPerBodyHeight) {
  struct Case {
    const char* name;
    View360 start;
    View360Input input;
    float yaw, pitch;
    View360Change change;
  };
  for (const Case& c : {
           Case{"full height at fov 90", {0, 0, 90}, {.dragging = true, .drag_dy = 300, .body_height = 300}, 0, 90,
                {true, false}},
           Case{"stops at the pole", {0, 45, 90}, {.dragging = true, .drag_dy = 300, .body_height = 300}, 0, 90,
                {true, false}},
           Case{"and the other pole", {0, -10, 90}, {.dragging = true, .drag_dy = -600, .body_height = 300}, 0, -90,
                {true, false}},
           // 20 degrees: 200 points of a 900-point body at fov 90.
           Case{"yaw wraps", {350, 0, 90}, {.dragging = true, .drag_dx = 200, .body_height = 900}, 10, 0, {true, false}},
           Case{"held still", {30, 5, 90}, {.dragging = true, .body_height = 300}, 30, 5, {false, false}},
           Case{"released", {30, 5, 90}, {.drag_stopped = true, .body_height = 300}, 30, 5, {false, true}},
           // A body shorter than a point counts as one point high.
           Case{"flat body", {0, 0, 60}, {.dragging = true, .drag_dx = 0.5f, .body_height = 0}, 30, 0, {true, false}},
       }) {
    SCOPED_TRACE(c.name);
    View360 view = c.start;
    // Runs on a copy so each case starts from its own view.
    EXPECT_EQ(apply_view360_input(view, c.input), c.change);
    EXPECT_NEAR(view.yaw, c.yaw, 1e-3);
    EXPECT_NEAR(view.pitch, c.pitch, 1e-3);
  }
}

// One scroll notch multiplies the field of view by e^-0.25 and a zoom factor divides it. The
// result is clamped to the range 30 to 120, and every such change asks for a save at once. Yaw
// stays put.
TEST(View360Input, WheelAndPinchZoomAndSaveAtOnce) {
  struct Case {
    float fov, scroll, zoom, expected;
  };
  for (const Case& c : {
           Case{90, kScrollPerNotch, 1, 90 * std::exp(-0.25f)},  // about 70.09
           Case{90, -kScrollPerNotch, 1, 90 * std::exp(0.25f)},
           Case{90, 0, 2, 45},
           Case{40, 0, 2, 30},                       // never below 30
           Case{110, -10 * kScrollPerNotch, 1, 120},  // never above 120
       }) {
    View360 view{12, 3, c.fov};
    EXPECT_EQ(apply_view360_input(view, {.scroll = c.scroll, .zoom = c.zoom, .body_height = 300}),
              (View360Change{true, true}));
    EXPECT_NEAR(view.fov, c.expected, 1e-3) << c.fov << " " << c.scroll << " " << c.zoom;
    EXPECT_EQ(view.yaw, 12);
  }
  // One notch from 90 gives about 70.09 with only the scroll set.
  View360 notch{0, 0, 90};
  apply_view360_input(notch, {.scroll = kScrollPerNotch, .body_height = 300});
  EXPECT_NEAR(notch.fov, 70.09f, 0.005f);
}

// A double click resets yaw, pitch and field of view to 0, 0 and 90 even while a drag is under
// way. It keeps the horizon mode and reports both flags.
TEST(View360Input, DoubleClickRecentresAndKeepsTheHorizonChoice) {
  View360 view{200, -40, 45, HorizonMode::Camera};
  EXPECT_EQ(apply_view360_input(view, {.double_clicked = true, .dragging = true, .drag_dx = 50, .body_height = 300}),
            (View360Change{true, true}));
  EXPECT_EQ(view, (View360{0, 0, 90, HorizonMode::Camera}));
}

}  // namespace
}  // namespace present
