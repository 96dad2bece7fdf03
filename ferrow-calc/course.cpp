/*
 * Finds when a boat crossed each element of a course and derives the per-course figures its
 * channels are read from. gate_line turns each element into a crossing line, gate_of caches that
 * line's unit vectors and great-circle normal, and mark_passing_times walks the rows in time
 * order, testing each fix-to-fix segment against the next unpassed gate only. build_course_model
 * adds centers, summed leg distances, offset counts and two CrossTrack lines per leg, one entry
 * per element in every vector, which current_element and log_along_course_at then read.
 */
#include "ferrow-calc/course.h"

#include <cmath>
#include <numbers>

namespace ferrow {
namespace {

constexpr double RAD = std::numbers::pi / 180.0;
constexpr double MARK_LINE_M = 100000.0;
constexpr double PERPENDICULAR_M = 1000.0;

struct Vec3 {
  double x, y, z;
};

// Maps degrees to a point on the unit sphere, so the great-circle tests below become sign tests on
// dot and cross products.
Vec3 unit_vector(Position p) {
  const double phi = p.lat * RAD, lambda = p.lon * RAD;
  return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The gate of element k with what the crossing test needs of it.
struct Gate {
  Position origin, end;
  Vec3 a, b, normal;
};

Gate gate_of(const CalcCourse& course, std::size_t k) {
  const CalcCourseElement* previous = k >= 1 ? &course[k - 1] : nullptr;
  const CalcCourseElement* next = k + 1 < course.size() ? &course[k + 1] : nullptr;
  const auto [origin, end] = gate_line(course[k], previous, next);
  Gate gate{origin, end, unit_vector(origin), unit_vector(end), {}};
  // The normal of the plane through the earth's center and both gate ends: a fix's dot product
  // with it changes sign when the fix moves to the gate's other side.
  gate.normal = cross(gate.a, gate.b);
  return gate;
}

}  // namespace

Position CalcCourseElement::center() const { return second ? great_circle_midpoint(first, *second) : first; }

std::pair<Position, Position> gate_line(const CalcCourseElement& element, const CalcCourseElement* previous,
                                        const CalcCourseElement* next) {
  if (element.second) return {element.first, *element.second};
  const Position mark = element.first;
  double bearing = 0;
  // f and l are the bearings from the mark to its neighbours; their circular mean plus 180 points
  // away from both. Example: previous due east (90) and next due south (180) give a mean of 135
  // and a line towards 315.
  if (previous && next) {
    const double f = initial_bearing(mark, previous->center()) * RAD;
    const double l = initial_bearing(mark, next->center()) * RAD;
    bearing = std::atan2(std::sin(f) + std::sin(l), std::cos(f) + std::cos(l)) / RAD + 180.0;
    bearing -= 360.0 * std::floor(bearing / 360.0);
  } else if (previous) {
    bearing = initial_bearing(previous->center(), mark);
  }
  return {mark, destination_point(mark, bearing, MARK_LINE_M)};
}

std::vector<double> mark_passing_times(const LogDataSource& source, const CalcCourse& course, double from_ms,
                                       std::optional<double> until_ms, bool bow) {
  std::vector<double> passings;
  if (course.empty()) return passings;
  const std::string_view lat_name = bow ? "LatBow" : "Lat";
  const std::string_view lon_name = bow ? "LonBow" : "Lon";

  std::size_t k = 0;
  Gate gate = gate_of(course, 0);
  bool have_previous = false;
  Position p{};
  Vec3 pv{};
  double tp = 0;
  const std::size_t n = source.len();
  for (std::size_t row = 0; row < n; ++row) {
    const double t = source.time_ms(row);
    if (t < from_ms) continue;
    if (until_ms && t > *until_ms) break;
    const auto lat = source.value(row, lat_name);
    const auto lon = source.value(row, lon_name);
    // A row missing a coordinate is passed over without dropping the previous fix, so the next
    // segment spans the gap.
    if (!lat || !lon) continue;
    const Position c{*lat, *lon};
    const Vec3 cv = unit_vector(c);
    if (have_previous) {
      const Vec3 track_normal = cross(pv, cv);
      // Both tests are strict: the fixes lie on opposite sides of the gate's great circle and the
      // gate's ends on opposite sides of the track's, which keeps the crossing within the gate
      // itself. A fix exactly on either circle is no crossing.
      const bool crosses = dot(gate.normal, pv) * dot(gate.normal, cv) < 0 &&
                           dot(track_normal, gate.a) * dot(track_normal, gate.b) < 0;
      if (crosses) {
        // The moment the boat's distance from the gate line, taken as changing linearly over
        // the segment, is zero.
        const double dp = cross_track_distance(gate.origin, gate.end, p);
        const double dc = cross_track_distance(gate.origin, gate.end, c);
        const bool p_lower = dp <= dc;
        const double lo = p_lower ? dp : dc, hi = p_lower ? dc : dp;
        const double t_lo = p_lower ? tp : t, t_hi = p_lower ? t : tp;
        // Example: dp = -30 m at tp = 1000 and dc = 10 m at t = 2000 give lo = -30, hi = 10 and
        // when = 1000·10/40 + 2000·30/40 = 1750. Equal distances would divide by zero, so the
        // previous time is taken.
        const double when = hi == lo ? tp : t_lo * hi / (hi - lo) + t_hi * (-lo) / (hi - lo);
        passings.push_back(std::trunc(when));
        // The next gate is first tested on the following segment, so one segment yields at most
        // one passing and there are never more passings than elements.
        if (k + 1 == course.size()) break;
        ++k;
        gate = gate_of(course, k);
      }
    }
    p = c;
    pv = cv;
    tp = t;
    have_previous = true;
  }
  return passings;
}

CourseModel build_course_model(const LogDataSource& source, const CalcCourse& course, double from_ms, bool bow) {
  CourseModel model;
  const std::size_t n = course.size();
  model.centers.reserve(n);
  for (const auto& element : course) model.centers.push_back(element.center());
  unsigned offsets = 0;
  double distance = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (course[i].kind == CalcElementKind::Offset) ++offsets;
    model.offset_counts.push_back(offsets);
    const double leg = i == 0 ? 0.0 : haversine_distance(model.centers[i - 1], model.centers[i]);
    model.leg_lengths.push_back(leg);
    distance += leg;
    model.distance_to_center.push_back(distance);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 1 < n) {
      const double square = initial_bearing(model.centers[i], model.centers[i + 1]) + 90.0;
      const Position point = destination_point(model.centers[i], square, PERPENDICULAR_M);
      model.perpendicular_points.push_back(point);
      // This line heads 90 degrees left of the leg, so its right side, where CrossTrack distances
      // are positive, faces the next center: points past the center measure positive.
      model.squares.emplace_back(point, model.centers[i]);
      model.legs.emplace_back(model.centers[i], model.centers[i + 1]);
    } else {
      model.perpendicular_points.push_back(std::nullopt);
      model.squares.emplace_back();
      model.legs.emplace_back();
    }
  }
  model.passings = mark_passing_times(source, course, from_ms, std::nullopt, bow);
  return model;
}

std::optional<std::size_t> current_element(const CourseModel& model, double t) {
  const auto& passings = model.passings;
  if (passings.empty() || !(passings[0] <= t)) return std::nullopt;
  std::size_t i = passings.size() - 1;
  while (!(passings[i] <= t)) --i;
  // Example: with 3 elements and passings {100, 500}, t = 600 gives element 1; once a third
  // passing exists, any t from it on gives none.
  if (i + 1 == passings.size() && passings.size() == model.centers.size()) return std::nullopt;
  return i;
}

double log_along_course_at(const CourseModel& model, std::size_t i, std::optional<Position> position) {
  const double base = model.distance_to_center[i];
  // Without a position, or at the last element, only the distance to center i is returned.
  if (!position || !model.perpendicular_points[i]) return base;
  return base + model.squares[i].distance(*position);
}

double cross_track_on_leg(const CourseModel& model, std::size_t i, Position position) {
  return model.legs[i].distance(position);
}

}  // namespace ferrow
