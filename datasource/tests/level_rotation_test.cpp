/*
 * Checks the levelling geometry. rotation_between must build a proper rotation that carries
 * kGravityDown onto a target. level_rotation_for_gravity and tilt_degrees must accept a gravity
 * vector of any length. LevelState smooths successive gravity readings over time. Each damped
 * result is read back by rotating kGravityDown through the returned rotation, and its angles are
 * measured with degrees_between.
 */
#include "datasource/geometry/level_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace datasource {
namespace {
namespace level_rotation_test {

constexpr double kPi = std::numbers::pi;

// Clamping the dot product stops rounding just past ±1 from turning acos into NaN for parallel or
// opposite directions.
double degrees_between(const Vec3& a, const Vec3& b) {
  return std::acos(std::clamp(dot(normalised(a), normalised(b)), -1.0, 1.0)) * 180 / kPi;
}

void expect_near(const Vec3& actual, const Vec3& expected, double tolerance = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Rows orthonormal and determinant +1.
void expect_rotation(const LevelRotation& r) {
  // The nine entries are taken as three rows of three, in index order.
  const Vec3 rows[3] = {{r[0], r[1], r[2]}, {r[3], r[4], r[5]}, {r[6], r[7], r[8]}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(dot(rows[i], rows[j]), i == j ? 1.0 : 0.0, 1e-12);
  }
  // The triple product of the rows equals the determinant, so requiring +1 rules out a reflection
  // that would pass the orthonormality checks.
  EXPECT_NEAR(dot(cross(rows[0], rows[1]), rows[2]), 1.0, 1e-12);
}

TEST(RotationBetween, TurnsTheFirstVectorOntoTheSecond) {
  // The targets cover perpendicular directions, an oblique one and (-1e-3, 1, 0), which lies
  // within a thousandth of a radian of the y axis.
  const std::vector<Vec3> targets = {
      {1, 0, 0}, {0, 0, 1}, {0, 0, -1}, normalised({1, -1, 0}), normalised({0.3, 0.5, -0.8}), normalised({-1e-3, 1, 0}),
  };
  for (const auto& b : targets) {
    SCOPED_TRACE(::testing::Message() << b.x << " " << b.y << " " << b.z);
    const auto r = rotation_between(kGravityDown, b);
    expect_rotation(r);
    expect_near(rotate(r, kGravityDown), b);
    // Minimal: the axis of the turn is perpendicular to both vectors, so it stays put.
    const Vec3 axis = cross(kGravityDown, b);
    expect_near(rotate(r, axis), axis);
  }
}

TEST(RotationBetween, ParallelAndOppositeVectors) {
  EXPECT_EQ(rotation_between(kGravityDown, kGravityDown), kIdentityRotation);
  const double s = std::sin(kPi);
  EXPECT_GT(s, 1e-16);
  // Opposite vectors give a half turn about z. Here cos π is exactly -1 while sin π is about
  // 1.2e-16, and the exact comparison expects those tiny off-diagonal terms, which the check above
  // confirms are not zero.
  EXPECT_EQ(rotation_between(kGravityDown, Vec3{0, 1, 0}), (LevelRotation{-1, -s, 0, s, -1, 0, 0, 0, 1}));
}

TEST(LevelRotationForGravity, UndampedRotation) {
  // With no gravity reading, the rotation is the identity.
  EXPECT_EQ(level_rotation_for_gravity(std::nullopt), kIdentityRotation);
  EXPECT_EQ(level_rotation_for_gravity(Vec3{0, -3, 0}), kIdentityRotation);  // normalised first
  const Vec3 g{0.5, -2, 0.25};
  // Any length and direction of gravity must come back as its unit vector once straight down is
  // rotated.
  expect_near(rotate(level_rotation_for_gravity(g), kGravityDown), normalised(g));
}

TEST(TiltDegrees, AngleFromStraightDown) {
  EXPECT_EQ(tilt_degrees(std::nullopt), std::nullopt);
  EXPECT_NEAR(*tilt_degrees(Vec3{0, -1, 0}), 0, 1e-12);
  // A length of 2 does not matter, because only directions count. (0, -1, -1) lies halfway between
  // straight down and the -z axis, so it gives 45.
  EXPECT_NEAR(*tilt_degrees(Vec3{2, 0, 0}), 90, 1e-12);
  EXPECT_NEAR(*tilt_degrees(Vec3{0, 1, 0}), 180, 1e-12);
  EXPECT_NEAR(*tilt_degrees(Vec3{0, -1, -1}), 45, 1e-12);
}

// The damped direction a state holds, read back through its rotation.
Vec3 damped(const LevelRotation& r) { return rotate(r, kGravityDown); }

const Vec3 kLevel{0, -1, 0};
const Vec3 kRolled{std::sin(0.5), -std::cos(0.5), 0};  // about 28.6 degrees away

TEST(LevelState, FirstUpdateTakesGravityUndamped) {
  LevelState state;
  // The first update has no earlier state, so it takes the reading as it is, normalised from a
  // length of 9.81, whatever tau is.
  expect_near(damped(state.update(3.0, scaled(kRolled, 9.81), 1.0)), kRolled);
  ASSERT_TRUE(state.previous && state.previous_time);
  EXPECT_EQ(*state.previous_time, 3.0);
}

TEST(LevelState, DampedStepsMoveTheShareOfTheTimeConstant) {
  struct Case {
    double dt;
    double tau;
  };
  // The case dt = 0 must leave the direction at kLevel, since the share is then 1 - e^0 = 0.
  for (const auto& c : std::vector<Case>{{0.5, 1.0}, {1.0 / 30, 1.0}, {0.1, 0.25}, {0.0, 1.0}}) {
    SCOPED_TRACE(::testing::Message() << "dt " << c.dt << " tau " << c.tau);
    LevelState state;
    state.update(10.0, kLevel, c.tau);
    const Vec3 r = damped(state.update(10.0 + c.dt, kRolled, c.tau));
    // For dt 0.5 and tau 1 the share is 1 - e^-0.5 ≈ 0.393, so the damped direction turns about
    // 11.3 of the 28.6 degrees toward kRolled.
    const double share = 1 - std::exp(-c.dt / c.tau);
    EXPECT_NEAR(degrees_between(kLevel, r), share * degrees_between(kLevel, kRolled), 1e-6);
    // Checking both angles places the result on the arc between the two directions, not merely at
    // the right distance from kLevel.
    EXPECT_NEAR(degrees_between(r, kRolled), (1 - share) * degrees_between(kLevel, kRolled), 1e-6);
  }
  // With tau = 1 s a frame at 30 fps moves about 3.3 % of the way.
  EXPECT_NEAR(1 - std::exp(-1.0 / 30), 0.033, 0.001);
}

TEST(LevelState, ResetsTakeTheNewGravity) {
  struct Case {
    const char* what;
    double second_time;
  };
  // Each step here is over half a second, negative, NaN or infinite, and in each case the update
  // takes kRolled directly instead of damping toward it.
  const std::vector<Case> cases = {
      {"a jump of more than half a second", 0.6},
      {"a step backwards", -0.1},
      {"a time that is not a number", std::numeric_limits<double>::quiet_NaN()},
      {"an infinite step", std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LevelState state;
    state.update(0.0, kLevel, 1.0);
    expect_near(damped(state.update(c.second_time, kRolled, 1.0)), kRolled);
  }
}

TEST(LevelState, OppositeDirectionsTakeTheNewGravity) {
  LevelState state;
  state.update(0.0, kLevel, 1.0);
  // A reading exactly opposite the held direction has no single arc to turn along, and the state
  // takes it directly.
  const LevelRotation r = state.update(0.1, Vec3{0, 1, 0}, 1.0);
  expect_near(damped(r), Vec3{0, 1, 0});
}

TEST(LevelState, SettlesOnSteadyGravity) {
  LevelState state;
  state.update(0.0, kLevel, 1.0);
  Vec3 r;
  // 240 frames at 30 fps span 8 s, which is eight time constants. About e^-8 ≈ 0.03 % of the 28.6
  // degrees remains, near 0.01 degrees.
  for (int frame = 1; frame <= 30 * 8; ++frame) r = damped(state.update(frame / 30.0, kRolled, 1.0));
  EXPECT_LT(degrees_between(r, kRolled), 0.02);
}

}  // namespace level_rotation_test
}  // namespace
}  // namespace datasource
