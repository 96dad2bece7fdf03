#include "ferrow-calc/geodesy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ferrow {
namespace {

constexpr double RAD = std::numbers::pi / 180.0;
constexpr double DEG = 180.0 / std::numbers::pi;
constexpr double NEAR_LINE_M = 1000.0;

}  // namespace

double haversine_distance(Position p1, Position p2) {
  const double phi1 = p1.lat * RAD;
  const double phi2 = p2.lat * RAD;
  const double s_phi = std::sin((p2.lat - p1.lat) * RAD / 2);
  const double s_lambda = std::sin((p2.lon - p1.lon) * RAD / 2);
  const double a = s_phi * s_phi + std::cos(phi1) * std::cos(phi2) * s_lambda * s_lambda;
  // Rounding can push a a hair past 1 for nearly antipodal points.
  return EARTH_RADIUS_M * 2 * std::atan2(std::sqrt(a), std::sqrt(std::max(0.0, 1 - a)));
}

double initial_bearing(Position p1, Position p2) {
  const double phi1 = p1.lat * RAD;
  const double phi2 = p2.lat * RAD;
  const double d_lambda = (p2.lon - p1.lon) * RAD;
  const double theta = std::atan2(std::sin(d_lambda) * std::cos(phi2),
                                  std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(d_lambda));
  return std::fmod(theta * DEG + 360.0, 360.0);
}

Position destination_point(Position p, double bearing_deg, double distance_m) {
  const double phi1 = p.lat * RAD;
  const double lambda1 = p.lon * RAD;
  const double theta = bearing_deg * RAD;
  const double delta = distance_m / EARTH_RADIUS_M;
  const double phi2 = std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
  const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                              std::cos(delta) - std::sin(phi1) * std::sin(phi2));
  return {phi2 * DEG, lambda2 * DEG};
}

Position great_circle_midpoint(Position p1, Position p2) {
  return destination_point(p1, initial_bearing(p1, p2), haversine_distance(p1, p2) / 2);
}

double cross_track_distance(Position p1, Position p2, Position p3) {
  const double delta13 = haversine_distance(p1, p3) / EARTH_RADIUS_M;
  const double theta13 = initial_bearing(p1, p3) * RAD;
  const double theta12 = initial_bearing(p1, p2) * RAD;
  return std::asin(std::sin(delta13) * std::sin(theta13 - theta12)) * EARTH_RADIUS_M;
}

LineDistance cross_track_to_line(Position p, Position end_a, Position end_b) {
  const double nearest = std::min(haversine_distance(p, end_a), haversine_distance(p, end_b));
  return {nearest < NEAR_LINE_M, cross_track_distance(end_a, end_b, p)};
}

}  // namespace ferrow
