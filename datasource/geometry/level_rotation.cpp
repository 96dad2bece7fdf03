/*
 * Vector helpers and the rotations that level a horizon. `rotation_between` builds the turn from
 * one unit vector onto another. The undamped path feeds it normalised gravity directly.
 * `LevelState::update` first moves the stored direction part of the way along the great circle
 * towards the new gravity, then builds the same rotation from straight down. The stored direction
 * and time are the only state and are replaced on every update, so a backwards or long step
 * restarts from the raw gravity.
 */
#include "datasource/geometry/level_rotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "datasource/geometry/level_env.h"

namespace datasource {

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

Vec3 scaled(const Vec3& v, double factor) { return {v.x * factor, v.y * factor, v.z * factor}; }

Vec3 normalised(const Vec3& v) { return scaled(v, 1.0 / length(v)); }

Vec3 rotate(const LevelRotation& r, const Vec3& v) {
  return {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[3] * v.x + r[4] * v.y + r[5] * v.z,
          r[6] * v.x + r[7] * v.y + r[8] * v.z};
}

// Rodrigues' formula in the form c·I + [v]× + k·v·vᵀ with k = (1 − c)/|v|², where |v|² is the
// squared sine. Example: a = (0,−1,0) and b = (1,0,0) give v = (0,0,1), c = 0, k = 1 and rows
// (0,−1,0), (1,0,0), (0,0,1), which turn a onto b.
LevelRotation rotation_between(const Vec3& a, const Vec3& b) {
  const Vec3 v = cross(a, b);
  const double c = std::clamp(dot(a, b), -1.0, 1.0);
  const double v2 = dot(v, v);
  // Nearly parallel vectors leave no usable axis. The same direction gives the identity; the
  // opposite one gives the half turn about Z, which also maps down onto up.
  if (v2 < 1e-12) {
    if (c > 0) return kIdentityRotation;
    const double s = std::sin(std::numbers::pi);
    return {-1, -s, 0, s, -1, 0, 0, 0, 1};
  }
  const double k = (1 - c) / v2;
  return {c + k * v.x * v.x,   -v.z + k * v.x * v.y, v.y + k * v.x * v.z,
          v.z + k * v.y * v.x, c + k * v.y * v.y,    -v.x + k * v.y * v.z,
          -v.y + k * v.z * v.x, v.x + k * v.z * v.y, c + k * v.z * v.z};
}

LevelRotation level_rotation_for_gravity(const std::optional<Vec3>& gravity) {
  if (!gravity) return kIdentityRotation;
  return rotation_between(kGravityDown, normalised(*gravity));
}

std::optional<double> tilt_degrees(const std::optional<Vec3>& gravity) {
  if (!gravity) return std::nullopt;
  // −y/|g| is the cosine of the angle to (0,−1,0). For example, (0,−2,0) gives 0° and (1,0,0)
  // gives 90°.
  return std::acos(std::clamp(-gravity->y / length(*gravity), -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

LevelRotation LevelState::update(double time, const Vec3& gravity) { return update(time, gravity, read_level_tau()); }

LevelRotation LevelState::update(double time, const Vec3& gravity, double tau) {
  const Vec3 g = normalised(gravity);
  Vec3 r = g;
  if (previous && previous_time) {
    const Vec3 p = *previous;
    const double dt = time - *previous_time;
    // Smoothing only bridges a forward step of at most kLevelDampingMaxStep; the first update, a
    // backwards step, a longer gap or a non-finite dt keep r = g.
    if (std::isfinite(dt) && *previous_time <= time && dt <= kLevelDampingMaxStep) {
      const double theta = std::acos(std::clamp(dot(g, p), -1.0, 1.0));
      const double s = std::sin(theta);
      // A sine near zero means the directions coincide or are opposite. There the slerp weights
      // would divide by zero, so r stays g.
      if (std::isfinite(s) && std::abs(s) > 1e-9) {
        // The share moved towards g. With dt = 0.1 s and tau = 1 s, w ≈ 0.095; dt = 0 gives w = 0
        // and keeps the previous direction.
        const double w = 1 - std::exp(-std::max(dt, 0.0) / tau);
        const double from = std::sin((1 - w) * theta) / s;
        const double to = std::sin(w * theta) / s;
        r = normalised({p.x * from + g.x * to, p.y * from + g.y * to, p.z * from + g.z * to});
      }
    }
  }
  // The result is stored even when g was taken raw, so the next step damps from it.
  previous = r;
  previous_time = time;
  return rotation_between(kGravityDown, normalised(r));
}

}  // namespace datasource
