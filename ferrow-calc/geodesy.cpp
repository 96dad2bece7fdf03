/*
 * Spherical-earth formulas in degrees and metres on EARTH_RADIUS_M. Point carries a latitude's
 * sine and cosine so the shared internals compute them once per position, and CrossTrack keeps its
 * first point's values and the bearing to its second, so repeated distance calls only work out the
 * third point.
 */
#include "ferrow-calc/geodesy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ferrow {
namespace {

constexpr double RADIANS_PER_DEGREE = std::numbers::pi / 180.0;
constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;
constexpr double NEAR_LINE_M = 1000.0;

// A position with the sine and cosine of its latitude, which the formulas below share.
struct Point {
  Position p;
  double sin_phi, cos_phi;
};

Point point(Position p) {
  const double phi = p.lat * RADIANS_PER_DEGREE;
  return {p, std::sin(phi), std::cos(phi)};
}

double haversine(const Point& a, const Point& b) {
  const double s_phi = std::sin((b.p.lat - a.p.lat) * RADIANS_PER_DEGREE / 2);
  const double s_lambda = std::sin((b.p.lon - a.p.lon) * RADIANS_PER_DEGREE / 2);
  // h is the haversine of the central angle between the two points.
  const double h = s_phi * s_phi + a.cos_phi * b.cos_phi * s_lambda * s_lambda;
  // Rounding can push h a hair past 1 for nearly antipodal points.
  return EARTH_RADIUS_M * 2 * std::atan2(std::sqrt(h), std::sqrt(std::max(0.0, 1 - h)));
}

double bearing(const Point& a, const Point& b) {
  const double d_lambda = (b.p.lon - a.p.lon) * RADIANS_PER_DEGREE;
  const double theta = std::atan2(std::sin(d_lambda) * b.cos_phi,
                                  a.cos_phi * b.sin_phi - a.sin_phi * b.cos_phi * std::cos(d_lambda));
  // atan2 gives -180 to 180 degrees; adding 360 and taking the remainder maps that into 0 up to
  // 360, e.g. -90 to 270.
  return std::fmod(theta * DEGREES_PER_RADIAN + 360.0, 360.0);
}

}  // namespace

double haversine_distance(Position p1, Position p2) { return haversine(point(p1), point(p2)); }

double initial_bearing(Position p1, Position p2) { return bearing(point(p1), point(p2)); }

Position destination_point(Position p, double bearing_deg, double distance_m) {
  const double phi1 = p.lat * RADIANS_PER_DEGREE;
  const double lambda1 = p.lon * RADIANS_PER_DEGREE;
  const double theta = bearing_deg * RADIANS_PER_DEGREE;
  const double delta = distance_m / EARTH_RADIUS_M;
  const double phi2 = std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
  const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                              std::cos(delta) - std::sin(phi1) * std::sin(phi2));
  return {phi2 * DEGREES_PER_RADIAN, lambda2 * DEGREES_PER_RADIAN};
}

Position great_circle_midpoint(Position p1, Position p2) {
  // The point half the distance along the initial bearing.
  return destination_point(p1, initial_bearing(p1, p2), haversine_distance(p1, p2) / 2);
}

CrossTrack::CrossTrack(Position p1, Position p2) : p1_(p1) {
  const Point a = point(p1);
  sin_phi1_ = a.sin_phi;
  cos_phi1_ = a.cos_phi;
  bearing12_rad_ = bearing(a, point(p2)) * RADIANS_PER_DEGREE;
}

double CrossTrack::distance(Position p3) const {
  const Point a{p1_, sin_phi1_, cos_phi1_};
  const Point c = point(p3);
  const double delta13 = haversine(a, c) / EARTH_RADIUS_M;
  const double theta13 = bearing(a, c) * RADIANS_PER_DEGREE;
  // Positive to the right of the direction from p1 to p2: a point on the bearing 90 degrees
  // clockwise of it has sin(theta13 - bearing12) = 1.
  return std::asin(std::sin(delta13) * std::sin(theta13 - bearing12_rad_)) * EARTH_RADIUS_M;
}

double cross_track_distance(Position p1, Position p2, Position p3) { return CrossTrack(p1, p2).distance(p3); }

LineDistance cross_track_to_line(Position p, Position end_a, Position end_b) {
  const double nearest = std::min(haversine_distance(p, end_a), haversine_distance(p, end_b));
  // near when either end is within 1000 m; the distance is to the whole great circle, not limited
  // to the ends.
  return {nearest < NEAR_LINE_M, cross_track_distance(end_a, end_b, p)};
}

}  // namespace ferrow
