/*
 * Implements the three fisheye laws a LensProjection can hold: Mei with Brown distortion,
 * Kannala-Brandt and equidistant. Each law has a project_law from a direction (z along the lens
 * axis) to a pixel, and an unproject_law back. lens::project and lens::unproject dispatch to these
 * with std::visit. coverage_from_outline and invert_radius find an angle by stepping outwards and
 * then bisecting on the forward laws. FisheyeLens and LensPair pack the law, affine, coverage cone
 * and rotation into eight rows of four floats per lens, with a selector naming the law.
 */
#include "datasource/sphere/lens.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace datasource {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// Below this off-axis length a direction images to the principal point.
constexpr double kAxisEpsilon = 1e-12;
// The Mei model has no pixel once the direction reaches its mirror point.
constexpr double kMirrorEpsilon = 1e-6;

// Values beyond the float range become infinities: converting them directly is undefined.
float to_f32(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

lens::Pixel centre_of(const LensProjection& projection) {
  // Every law stores its principal point as cx, cy, so one generic lambda reads it for any
  // alternative.
  return std::visit([](const auto& law) { return lens::Pixel{law.cx, law.cy}; }, projection);
}

// The Brown distortion of the Mei model, from normalised coordinates to distorted ones.
lens::Pixel mei_distort(const MeiLaw& m, double u, double w) {
  const double r2 = u * u + w * w;
  // rad is the radial factor 1 + k1·r² + k2·r⁴ + k3·r⁶; the p1 and p2 terms add the tangential
  // shift.
  const double rad = 1 + m.k1 * r2 + m.k2 * r2 * r2 + m.k3 * r2 * r2 * r2;
  return {u * rad + 2 * m.p1 * u * w + m.p2 * (r2 + 2 * u * u),
          w * rad + m.p1 * (r2 + 2 * w * w) + 2 * m.p2 * u * w};
}

std::optional<lens::Pixel> project_law(const MeiLaw& m, const lens::Vec3& v) {
  // Projection runs from the mirror point (0, 0, -xi), so d is the axial distance from it.
  // Directions at or behind it (d ≤ 1e-6) have no pixel. Example: xi = 1 and v = (1, 0, 0) give d
  // = 1 and normalised u = 1.
  const double d = v[2] + m.xi;
  if (d <= kMirrorEpsilon) return std::nullopt;
  const auto [xd, yd] = mei_distort(m, v[0] / d, v[1] / d);
  return lens::Pixel{m.fx * xd + m.cx, m.fy * yd + m.cy};
}

// Clamping z keeps a direction slightly longer than unit from making acos return NaN.
double off_axis_angle(const lens::Vec3& v) { return std::acos(std::clamp(v[2], -1.0, 1.0)); }

std::optional<lens::Pixel> project_law(const KannalaBrandtLaw& k, const lens::Vec3& v) {
  const double s = std::hypot(v[0], v[1]);
  // On the axis the azimuth is undefined, so the principal point is returned directly rather than
  // dividing by s.
  if (s < kAxisEpsilon) return lens::Pixel{k.cx, k.cy};
  const double theta_d = lens::kannala_brandt_theta_d(k, off_axis_angle(v));
  return lens::Pixel{k.cx + k.fx * theta_d * v[0] / s, k.cy + k.fy * theta_d * v[1] / s};
}

std::optional<lens::Pixel> project_law(const EquidistantLaw& e, const lens::Vec3& v) {
  const double s = std::hypot(v[0], v[1]);
  if (s < kAxisEpsilon) return lens::Pixel{e.cx, e.cy};
  // The radius grows linearly with the angle, reaching radius pixels at half_angle degrees.
  // Example: radius 1000 and half_angle 90 put a direction 45° off the axis 500 pixels from the
  // centre.
  const double r = e.radius * (off_axis_angle(v) / kDegree) / e.half_angle;
  return lens::Pixel{e.cx + v[0] * r / s, e.cy + v[1] * r / s};
}

// The direction at `theta` radians off the axis towards the image-plane direction (cos φ, sin φ).
lens::Vec3 direction_at(double theta, double cos_phi, double sin_phi) {
  return {std::sin(theta) * cos_phi, std::sin(theta) * sin_phi, std::cos(theta)};
}

// Inverts the distortion by Newton's method from the distorted point itself; none when it does
// not converge (far outside the range the calibration describes).
std::optional<std::pair<double, double>> mei_undistort(const MeiLaw& m, double xd, double yd) {
  // Up to 50 Newton steps, starting from the distorted point itself; the loop stops early once a
  // step is negligible next to the point's size.
  double u = xd, w = yd;
  for (int i = 0; i < 50; ++i) {
    const auto [fx, fy] = mei_distort(m, u, w);
    const double ex = fx - xd, ey = fy - yd;
    const double r2 = u * u + w * w;
    const double rad = 1 + m.k1 * r2 + m.k2 * r2 * r2 + m.k3 * r2 * r2 * r2;
    const double drad = m.k1 + 2 * m.k2 * r2 + 3 * m.k3 * r2 * r2;
    // j11, j12 and j22 are the partial derivatives of the distorted coordinates with respect to u
    // and w.
    const double j11 = rad + 2 * u * u * drad + 2 * m.p1 * w + 6 * m.p2 * u;
    const double j12 = 2 * u * w * drad + 2 * m.p1 * u + 2 * m.p2 * w;
    const double j22 = rad + 2 * w * w * drad + 6 * m.p1 * w + 2 * m.p2 * u;
    const double det = j11 * j22 - j12 * j12;  // the Jacobian is symmetric
    if (!std::isfinite(det) || det == 0) return std::nullopt;
    const double du = (j22 * ex - j12 * ey) / det, dw = (j11 * ey - j12 * ex) / det;
    u -= du;
    w -= dw;
    if (!std::isfinite(u) || !std::isfinite(w)) return std::nullopt;
    if (std::hypot(du, dw) <= 1e-16 * (1 + std::hypot(u, w))) break;
  }
  const auto [fx, fy] = mei_distort(m, u, w);
  // Success is decided by this final residual, so a loop that ran out of steps still succeeds if
  // it landed close enough.
  if (std::hypot(fx - xd, fy - yd) > 1e-12 * (1 + std::hypot(xd, yd))) return std::nullopt;
  return std::pair{u, w};
}

std::optional<lens::Vec3> unproject_law(const MeiLaw& m, const lens::Pixel& p) {
  if (m.fx == 0 || m.fy == 0) return std::nullopt;
  const auto undistorted = mei_undistort(m, (p.x - m.cx) / m.fx, (p.y - m.cy) / m.fy);
  if (!undistorted) return std::nullopt;
  const auto [u, w] = *undistorted;
  // The point on the unit sphere whose ray from the mirror point (0, 0, -xi) crosses the
  // normalised plane at (u, w): d is its z + xi, the larger root in front of the mirror point.
  const double r2 = u * u + w * w;
  // From |(u·d, w·d, d - xi)| = 1 comes (r2 + 1)·d² - 2·xi·d + xi² - 1 = 0, and disc is its
  // reduced discriminant; a negative value means the ray misses the sphere. Example: xi = 0 at u =
  // w = 0 gives d = 1 and direction (0, 0, 1).
  const double disc = 1 + r2 * (1 - m.xi * m.xi);
  if (disc < 0) return std::nullopt;
  const double d = (m.xi + std::sqrt(disc)) / (r2 + 1);
  if (d <= kMirrorEpsilon) return std::nullopt;
  return lens::Vec3{u * d, w * d, d - m.xi};
}

// The angle (radians, up to π) at which a radial law whose image radius grows with the angle
// reaches `target`: steps outwards until it does, then bisects. None when the curve turns over
// first or never gets there.
template <class Radius>
std::optional<double> invert_radius(Radius radius_at, double target) {
  // 1800 steps of 0.1 degree cover 0 to π. A radius that falls or is NaN (!(r >= previous)) ends
  // the search, since the law is not invertible past that point.
  constexpr int kSteps = 1800;
  const double step = std::numbers::pi / kSteps;
  double previous = radius_at(0.0);
  for (int i = 1; i <= kSteps; ++i) {
    const double r = radius_at(i * step);
    if (!(r >= previous)) return std::nullopt;
    if (r >= target) {
      double lo = (i - 1) * step, hi = i * step;
      // Bisection stops after 100 halvings, or once the midpoint no longer differs from an end in
      // double precision.
      for (int k = 0; k < 100 && lo < hi; ++k) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        (radius_at(mid) >= target ? hi : lo) = mid;
      }
      return 0.5 * (lo + hi);
    }
    previous = r;
  }
  return std::nullopt;
}

std::optional<lens::Vec3> unproject_law(const KannalaBrandtLaw& k, const lens::Pixel& p) {
  if (k.fx == 0 || k.fy == 0) return std::nullopt;
  // a and b are the normalised offsets; their length is θ_d, and their direction gives the
  // azimuth.
  const double a = (p.x - k.cx) / k.fx, b = (p.y - k.cy) / k.fy;
  const double theta_d = std::hypot(a, b);
  if (theta_d == 0) return lens::Vec3{0, 0, 1};
  const auto theta = invert_radius([&](double t) { return lens::kannala_brandt_theta_d(k, t); }, theta_d);
  if (!theta) return std::nullopt;
  return direction_at(*theta, a / theta_d, b / theta_d);
}

std::optional<lens::Vec3> unproject_law(const EquidistantLaw& e, const lens::Pixel& p) {
  const double dx = p.x - e.cx, dy = p.y - e.cy;
  const double r = std::hypot(dx, dy);
  if (r == 0) return lens::Vec3{0, 0, 1};
  // Inverts the equidistant law; angles past π are refused, as is the non-finite angle a zero
  // radius gives. Example: radius 1000, half_angle 90 and r = 500 give 45 degrees.
  const double theta = r * e.half_angle / e.radius * kDegree;
  if (!std::isfinite(theta) || theta > std::numbers::pi) return std::nullopt;
  return direction_at(theta, dx / r, dy / r);
}

}  // namespace

std::string_view debug_name(LensRecordKind kind) {
  switch (kind) {
    case LensRecordKind::Mei19: return "Mei19";
    case LensRecordKind::Mei16: return "Mei16";
    case LensRecordKind::KannalaBrandt5: return "KannalaBrandt5";
    case LensRecordKind::Simple: return "Simple";
    case LensRecordKind::GarminCalp: return "GarminCalp";
    case LensRecordKind::Error: return "Error";
  }
  // Reached only for a value outside the listed enumerators.
  return "Error";
}

namespace lens {

int selector(const LensProjection& projection) {
  struct {
    // This number is written to the fourth slot of the third packed row to say which law the other
    // slots hold.
    int operator()(const MeiLaw&) const { return 0; }
    int operator()(const EquidistantLaw&) const { return 1; }
    int operator()(const KannalaBrandtLaw&) const { return 2; }
  } pick;
  return std::visit(pick, projection);
}

double kannala_brandt_theta_d(const KannalaBrandtLaw& k, double theta) {
  const double t = theta * theta;
  // θ_d = θ(1 + k1θ² + k2θ⁴ + k3θ⁶ + k4θ⁸ + k5θ¹⁰), evaluated by Horner's scheme in θ².
  return theta * (1 + t * (k.k1 + t * (k.k2 + t * (k.k3 + t * (k.k4 + t * k.k5)))));
}

std::optional<Pixel> project(const LensProjection& projection, const Vec3& direction) {
  return std::visit([&](const auto& law) { return project_law(law, direction); }, projection);
}

std::optional<Vec3> unproject(const LensProjection& projection, const Pixel& pixel) {
  return std::visit([&](const auto& law) { return unproject_law(law, pixel); }, projection);
}

std::optional<double> coverage_from_outline(const LensProjection& projection, const Pixel& outline,
                                            double max_angle) {
  // The outline point fixes both the target radius and the azimuth the search runs along.
  const Pixel c = centre_of(projection);
  const double dx = outline.x - c.x, dy = outline.y - c.y;
  const double r_out = std::hypot(dx, dy);
  const double phi = std::atan2(dy, dx);
  const double cos_phi = std::cos(phi), sin_phi = std::sin(phi);
  // The image radius at `degrees` off the axis towards the outline point; none without a pixel.
  auto radius_at = [&](double degrees) -> std::optional<double> {
    const auto p = project(projection, direction_at(degrees * kDegree, cos_phi, sin_phi));
    if (!p) return std::nullopt;
    return std::hypot(p->x - c.x, p->y - c.y);
  };
  if (!(max_angle > 0)) return std::nullopt;
  // Angles rise in 0.1 degree steps up to max_angle, capped at 360. The 1e-9 keeps values such as
  // 0.3 from flooring one step short. Example: max_angle 100 gives 1000 steps.
  const long steps = static_cast<long>(std::floor(std::min(max_angle, 360.0) * 10 + 1e-9));
  double previous = 0;
  for (long i = 1; i <= steps; ++i) {
    const double theta = i * 0.1;
    const auto r = radius_at(theta);
    // A missing pixel, or a shrinking radius before the outline is reached, gives no coverage; a
    // found angle is in degrees.
    if (!r || *r < previous) return std::nullopt;
    if (*r >= r_out) {
      double lo = (i - 1) * 0.1, hi = theta;
      // 60 halvings of a 0.1 degree interval reach double precision.
      for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        const auto rm = radius_at(mid);
        if (!rm) return std::nullopt;
        (*rm >= r_out ? hi : lo) = mid;
      }
      return 0.5 * (lo + hi);
    }
    previous = *r;
  }
  return std::nullopt;
}

Mat3 lens_rotation(const LensOrientation& orientation) {
  // An unstated orientation gives a fixed matrix that only negates the y axis.
  if (!orientation.stated) return Mat3{Vec3{1, 0, 0}, Vec3{0, -1, 0}, Vec3{0, 0, 1}};
  // Yaw ψ and pitch θ are in degrees; yaw 0 with pitch 0 gives the same matrix as the unstated
  // case.
  const double psi = orientation.yaw * kDegree, theta = orientation.pitch * kDegree;
  const double cp = std::cos(psi), sp = std::sin(psi), ct = std::cos(theta), st = std::sin(theta);
  return Mat3{Vec3{cp, sp * st, sp * ct}, Vec3{0, -ct, st}, Vec3{-sp, cp * st, cp * ct}};
}

}  // namespace lens

// A single lens packs its own rotation together with the coverage cone.
FisheyeLens::Rows FisheyeLens::pack() const { return pack_block(lens::lens_rotation(orientation), true); }

FisheyeLens::Rows FisheyeLens::pack_block(const lens::Mat3& rotation, bool with_cone) const {
  // Law is the common ten-slot layout every law is mapped into; slots a law lacks are 0.
  struct Law {
    double r0x, fx, fy, cx, cy, k1, k2, k3, r2x, r2y;
  };
  struct {
    Law operator()(const MeiLaw& m) const { return {m.xi, m.fx, m.fy, m.cx, m.cy, m.k1, m.k2, m.k3, m.p1, m.p2}; }
    Law operator()(const KannalaBrandtLaw& k) const { return {0, k.fx, k.fy, k.cx, k.cy, k.k1, k.k2, k.k3, k.k4, k.k5}; }
    Law operator()(const EquidistantLaw& e) const {
      // Equidistant puts pixels per degree in the first slot and leaves fx and fy at 0; the 1e-9
      // floor avoids dividing by a zero half-angle.
      return {e.radius / std::fmax(e.half_angle, 1e-9), 0, 0, e.cx, e.cy, 0, 0, 0, 0, 0};
    }
  } unpack;
  const Law law = std::visit(unpack, projection);
  // fmin keeps 90 when the angle is NaN, so the cone never turns into NaN.
  const double cone = with_cone ? std::cos(std::fmin(coverage.angle, 90.0) * kDegree) : -1.0;
  Rows rows{};
  // Rows 0–2 hold the law, cone and selector. Rows 3–4 hold the affine (a, b, c, d, then tx, ty),
  // and rows 5–7 hold the rotation rows.
  rows[0] = {to_f32(law.r0x), to_f32(law.fx), to_f32(law.fy), to_f32(law.cx)};
  rows[1] = {to_f32(law.cy), to_f32(law.k1), to_f32(law.k2), to_f32(law.k3)};
  rows[2] = {to_f32(law.r2x), to_f32(law.r2y), to_f32(cone), static_cast<float>(lens::selector(projection))};
  rows[3] = {to_f32(affine.a), to_f32(affine.b), to_f32(affine.c), to_f32(affine.d)};
  rows[4] = {to_f32(affine.tx), to_f32(affine.ty), 0, 0};
  for (int i = 0; i < 3; ++i) {
    rows[5 + i] = {to_f32(rotation[i][0]), to_f32(rotation[i][1]), to_f32(rotation[i][2]), 0};
  }
  return rows;
}

LensPair::Rows LensPair::pack() const {
  // The second lens's rotation has its first and third columns negated, a 180 degree turn about y,
  // before packing. Neither lens in a pair carries a cone.
  lens::Mat3 turned = lens::lens_rotation(second.orientation);
  for (auto& row : turned) {
    row[0] = -row[0];
    row[2] = -row[2];
  }
  const auto a = first.pack_block(lens::lens_rotation(first.orientation), false);
  const auto b = second.pack_block(turned, false);
  Rows rows{};
  // The first lens fills rows 0–7 and the second rows 8–15.
  for (std::size_t i = 0; i < 8; ++i) {
    rows[i] = a[i];
    rows[8 + i] = b[i];
  }
  return rows;
}

bool principal_point_lands(const LensAffine& affine, double cx, double cy, CodedFrame frame) {
  const double w = frame.width, h = frame.height;
  // Example: a 1920×960 frame gives a tolerance of 19.2 pixels around (960, 480).
  const double tolerance = 0.02 * std::min(w, h);
  const double x = affine.a * cx + affine.b * cy + affine.tx;
  const double y = affine.c * cx + affine.d * cy + affine.ty;
  return std::abs(x - w / 2) <= tolerance && std::abs(y - h / 2) <= tolerance;
}

}  // namespace datasource
