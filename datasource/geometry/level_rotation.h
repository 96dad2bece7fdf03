#pragma once
// The rotation that levels a 360-degree picture's horizon: it turns straight down in body axes
// onto the direction gravity had, so the compositor can undo the camera's tilt. Each pane keeps
// a `LevelState` that damps the gravity direction over media time.

#include <array>
#include <optional>

#include "datasource/geometry/body_axes.h"

namespace datasource {

// Straight down in body axes.
inline constexpr Vec3 kGravityDown{0, -1, 0};

// A 3×3 rotation, row-major.
using LevelRotation = std::array<double, 9>;

inline constexpr LevelRotation kIdentityRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};

double dot(const Vec3& a, const Vec3& b);
Vec3 cross(const Vec3& a, const Vec3& b);
double length(const Vec3& v);
Vec3 scaled(const Vec3& v, double factor);
Vec3 normalised(const Vec3& v);
// The rotation applied to a vector.
Vec3 rotate(const LevelRotation& r, const Vec3& v);

// The minimal rotation turning unit vector `a` onto unit vector `b`; opposite vectors give the
// half turn about Z.
LevelRotation rotation_between(const Vec3& a, const Vec3& b);

// Undamped: the rotation from straight down onto `gravity`, the identity without one.
LevelRotation level_rotation_for_gravity(const std::optional<Vec3>& gravity);

// Degrees between `gravity` and straight down; nothing without a vector.
std::optional<double> tilt_degrees(const std::optional<Vec3>& gravity);

// One pane's damped gravity direction.
struct LevelState {
  std::optional<Vec3> previous;  // unit length
  std::optional<double> previous_time;

  // Moves the damped direction from the previous one towards `gravity` (non-zero) by the share
  // 1 - exp(-dt / tau) along the great circle, and gives its level rotation. The first update,
  // a step backwards in time, a jump of more than half a second or a step that cannot be
  // computed take `gravity` as it is. `tau` comes from `TAVIO_RS_LEVEL_TAU_S`.
  LevelRotation update(double time, const Vec3& gravity);
  LevelRotation update(double time, const Vec3& gravity, double tau);
};

// Steps longer than this reset the damping instead of smoothing across them.
inline constexpr double kLevelDampingMaxStep = 0.5;

}  // namespace datasource
