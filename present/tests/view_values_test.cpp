/*
 * Pins down the value rules in view_values. These are how TimeWindow sanitizes its sides and
 * accepts a new side value, the short text for a window's length, and the orbit and zoom steps of
 * a View360 camera. Each test runs a table of inputs and expected results under SCOPED_TRACE, so a
 * failure names its inputs. The tables include NaN and infinite inputs to fix what each function
 * gives for them.
 */
#include "present/layout/view_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace present {
namespace {
namespace view_values_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct SanitizeCase {
  double before, after;
  TimeWindow want;
};

// Sides are clamped to [0, 86400] and rounded, 2.5 to 3 and 29.5 to 30. Non-finite sides count as
// 0, and a window whose two sides both end at 0 becomes {1, 0}.
TEST(TimeWindowSanitized, WholeSecondsWithinADayAndNeverEmpty) {
  const std::vector<SanitizeCase> cases = {
      {0, 0, {1, 0}},
      {-5, 100000, {0, 86400}},
      {0, 86400, {0, 86400}},
      {29.5, kNaN, {30, 0}},
      {-29.5, 0, {1, 0}},
      {0.4, 0.4, {1, 0}},
      {0.5, 0, {1, 0}},
      {60, 15, {60, 15}},
      {kInf, -kInf, {1, 0}},
      {86400.4, 2.5, {86400, 3}},
  };
  for (const SanitizeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.before << ", " << c.after);
    EXPECT_EQ(TimeWindow::sanitized(c.before, c.after), c.want);
  }
}

// Sanitizing a result a second time must change nothing, so saved windows stay the same across
// loads.
TEST(TimeWindowSanitized, IsStableOnItsOwnResult) {
  for (double v : {-1.0, 0.0, 0.3, 1.5, 59.9, 3600.0, 1e9}) {
    TimeWindow once = TimeWindow::sanitized(v, v / 2);
    EXPECT_EQ(TimeWindow::sanitized(once.before_secs, once.after_secs), once);
  }
}

struct AcceptsCase {
  double before, after;
  WindowSide side;
  double value;
  bool want;
};

// A value is accepted only if it is a whole number in [0, 86400] and the window does not end with
// both sides at 0. The other side is taken as given: an unsanitized 15.5 there rejects any value.
TEST(TimeWindowAcceptsSide, OnlyWholeInRangeValuesThatLeaveTheWindowNonEmpty) {
  const std::vector<AcceptsCase> cases = {
      {60, 15, WindowSide::Before, 30, true},
      {60, 15, WindowSide::After, 0, true},
      {60, 0, WindowSide::Before, 0, false},  // both sides would be 0
      {0, 30, WindowSide::Before, 0, true},
      {60, 15, WindowSide::Before, 30.5, false},
      {60, 15, WindowSide::After, 86400, true},
      {60, 15, WindowSide::After, 86401, false},
      {60, 15, WindowSide::Before, -10, false},
      {60, 15, WindowSide::Before, kNaN, false},
      {60, 15.5, WindowSide::Before, 30, false},  // the other side is not sanitized
  };
  for (const AcceptsCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.before << ", " << c.after << " side " << static_cast<int>(c.side)
                                    << " value " << c.value);
    EXPECT_EQ(time_window_accepts_side(c.before, c.after, c.side, c.value), c.want);
  }
}

struct LengthCase {
  double seconds;
  std::string want;
};

// Seconds are rounded to whole seconds. Below 120 the text is in seconds, and from 120 it is in
// minutes plus any leftover seconds, so 119.6 rounds to 120 and reads "2m". Zero, negative and NaN
// lengths read "0". Infinity gives a large fixed text rather than failing.
TEST(FormatWindowLength, SecondsMinutesAndMixed) {
  const std::vector<LengthCase> cases = {
      {0.4, "0"},   {0, "0"},          {-30, "0"},         {kNaN, "0"},  {0.5, "1s"},
      {45, "45s"},  {119.4, "119s"},   {119.6, "2m"},      {120, "2m"},  {150, "2m30s"},
      {3600, "60m"}, {86400, "1440m"}, {86399, "1439m59s"}, {kInf, "307445734561825860m15s"},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(format_window_length(c.seconds), c.want);
  }
}

struct OrbitCase {
  View360 from;
  float dx, dy;
  float yaw, pitch;
};

// Yaw wraps into [0, 360), so −1080.5 from 0 lands on 359.5. Pitch is clamped to [−90, 90], and
// fov is never touched by orbit.
TEST(View360Orbit, YawWrapsAndPitchIsClamped) {
  const std::vector<OrbitCase> cases = {
      {{350, 0, 90}, 20, 0, 10, 0},
      {{10, 0, 90}, -20, 0, 350, 0},
      {{0, 80, 90}, 0, 30, 0, 90},
      {{0, -80, 90}, 0, -30, 0, -90},
      {{0, 0, 90}, 720, 0, 0, 0},
      {{0, 0, 90}, -1080.5f, 0, 359.5f, 0},
      // A tiny negative remainder must not end at 360, which lies outside [0, 360).
      {{0, 0, 90}, -1e-6f, 0, 0, 0},
  };
  for (const OrbitCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.yaw << " by " << c.dx << ", " << c.from.pitch << " by " << c.dy);
    View360 v = c.from;
    v.orbit(c.dx, c.dy);
    EXPECT_FLOAT_EQ(v.yaw, c.yaw);
    EXPECT_FLOAT_EQ(v.pitch, c.pitch);
    EXPECT_GE(v.yaw, 0.0f);
    EXPECT_LT(v.yaw, 360.0f);
    EXPECT_EQ(v.fov, c.from.fov);
  }
}

// NaN steps leave the view unchanged. An infinite yaw step is ignored, while an infinite pitch
// step clamps to the pole at 90.
TEST(View360Orbit, NonFiniteStepsLeaveTheViewFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  View360 v{30, 10, 90, HorizonMode::Gravity};
  v.orbit(nan, nan);
  EXPECT_EQ(v, (View360{30, 10, 90, HorizonMode::Gravity}));
  v.orbit(inf, inf);
  EXPECT_EQ(v.yaw, 30.0f);
  EXPECT_EQ(v.pitch, 90.0f);  // an infinite tilt still ends at the pole
}

// The factor multiplies the fov, so 90 × 0.5 gives 45, and the result is clamped to [30, 120].
// Zero and negative factors give 30, NaN leaves 90, and infinity gives 120.
TEST(View360Zoom, FieldOfViewStaysWithin30And120) {
  const std::vector<std::pair<float, float>> cases = {
      {0.5f, 45.0f}, {0.1f, 30.0f}, {2.0f, 120.0f}, {0.0f, 30.0f}, {-1.0f, 30.0f}, {1.0f, 90.0f}};
  for (auto [factor, fov] : cases) {
    View360 v;
    v.zoom(factor);
    EXPECT_FLOAT_EQ(v.fov, fov) << factor;
  }
  View360 v;
  v.zoom(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(v.fov, 90.0f);
  v.zoom(std::numeric_limits<float>::infinity());
  EXPECT_EQ(v.fov, 120.0f);
}

}  // namespace view_values_test
}  // namespace
}  // namespace present
