/*
 * Answers time and course queries over map data, and every track search assumes the points' times
 * ascend. `track_points_between` and `track_position_at` are built on two binary searches.
 * `track_window_at` combines them to split a track around a time into stored points before and
 * after it, with interpolated positions filling the window's ends and the time itself. The tail
 * functions flatten such a window into pointers to the points. `race_at` and `nearest_race` pick
 * the course in force at a time, and `race_course_view` narrows a course to one leg, which feeds
 * the extent and bearing queries.
 */
#include "present/map/track_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ferrow-calc/geodesy.h"
#include "present/map/projection.h"

namespace present {
namespace {


// Returns how many points have a time below t, found by binary search.
size_t count_before(std::span<const TrackPoint> points, double t) {
  return static_cast<size_t>(
      std::partition_point(points.begin(), points.end(), [t](const TrackPoint& p) { return p.time < t; }) -
      points.begin());
}

size_t count_at_or_before(std::span<const TrackPoint> points, double t) {
  return static_cast<size_t>(
      std::partition_point(points.begin(), points.end(), [t](const TrackPoint& p) { return p.time <= t; }) -
      points.begin());
}


// Legs are numbered from 1, so leg 1 is legs[0].
const CourseLeg* selected_leg(const MapCourse& course, LegSelection leg) {
  if (!leg || *leg == 0 || *leg > course.legs.size()) return nullptr;
  return &course.legs[*leg - 1];
}

// Minimum and maximum that keep the previous value when the new one is NaN.
void widen(double& lo, double& hi, double v) {
  if (std::isnan(v)) return;
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

}  // namespace

TrackSlice track_points_between(const MapBoat& boat, double t0, double t1) {
  const std::span<const TrackPoint> points(boat.points);
  const size_t s = count_before(points, t0);
  const size_t e = count_at_or_before(points, t1);
  // The `max` turns t1 < t0 into an empty slice. For times 0, 10, 20, 30 with t0 5 and t1 20, s is
  // 1 and e is 3, giving the points at 10 and 20.
  return {s, points.subspan(s, std::max(s, e) - s)};
}

std::optional<TrackPoint> track_position_at(const MapBoat& boat, double t) {
  const auto& points = boat.points;
  // An empty track, a t outside the track's span, or a NaN t gives nothing.
  if (points.empty() || !(t >= points.front().time && t <= points.back().time)) return std::nullopt;
  const size_t i = count_at_or_before(points, t);
  // Reaching the end here means t equals the last time, so the last point is returned.
  if (i == points.size()) return points.back();
  const TrackPoint& p = points[i - 1];
  const TrackPoint& q = points[i];
  if (q.time - p.time <= 0) return p;
  const double f = (t - p.time) / (q.time - p.time);
  TrackPoint out{std::nullopt, t, p.lat + f * (q.lat - p.lat), p.lon + f * (q.lon - p.lon)};
  if (p.heading && q.heading) {
    // The heading turns the short way round. From 350 to 10, the difference -340 wraps to +20, so
    // at f 0.5 the result is 360, normalised.
    double d = std::fmod(*q.heading - *p.heading, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    out.heading = normalise_bearing(*p.heading + f * d);
  } else {
    out.heading = p.heading ? p.heading : q.heading;
  }
  return out;
}

TrackWindow track_window_at(const MapBoat& boat, double t, double before, double after) {
  TrackWindow w;
  const std::span<const TrackPoint> window = track_points_between(boat, t - before, t + after).points;
  if (window.empty()) {
    w.current = track_position_at(boat, t);
    return w;
  }
  const size_t l = count_before(window, t);
  const size_t g = count_at_or_before(window, t);
  // `exact` holds when a stored point lies at t itself, and that point is then used as `current`
  // unchanged.
  const bool exact = l < g;
  w.before = window.first(l);
  w.after = window.subspan(g);
  w.current = exact ? std::optional(window[l]) : track_position_at(boat, t);
  // A lead is added only when something precedes or sits at t, and the first stored point is not
  // already at the window's start.
  if ((l > 0 || exact) && t - before != window.front().time) w.lead = track_position_at(boat, t - before);
  if (!w.after.empty()) {
    if (t + after != window.back().time) w.trail = track_position_at(boat, t + after);
  } else if (exact && t + after != t) {
    w.trail = track_position_at(boat, t + after);
  }
  return w;
}

// The pointers to lead, current and trail point into `w` itself, so `w` must stay in place while
// they are used.
std::vector<const TrackPoint*> tail_back_points(const TrackWindow& w) {
  std::vector<const TrackPoint*> out;
  out.reserve(w.before.size() + 2);
  if (w.lead) out.push_back(&*w.lead);
  for (const TrackPoint& p : w.before) out.push_back(&p);
  if (w.current) out.push_back(&*w.current);
  return out;
}

std::vector<const TrackPoint*> tail_ahead_points(const TrackWindow& w) {
  std::vector<const TrackPoint*> out;
  out.reserve(w.after.size() + 2);
  if (w.current) out.push_back(&*w.current);
  for (const TrackPoint& p : w.after) out.push_back(&p);
  if (w.trail) out.push_back(&*w.trail);
  return out;
}

std::vector<const TrackPoint*> tail_points(const TrackWindow& w) {
  std::vector<const TrackPoint*> out = tail_back_points(w);
  out.reserve(out.size() + w.after.size() + 1);
  for (const TrackPoint& p : w.after) out.push_back(&p);
  if (w.trail) out.push_back(&*w.trail);
  return out;
}

const MapCourse* race_at(const MapData& data, double t) {
  // Racing courses win, and the first in list order is taken. Otherwise the pre-start course with
  // the nearest gun is chosen, with ties keeping the earlier course.
  for (const MapCourse& c : data.courses) {
    if (c.gun() <= t && t <= c.end) return &c;
  }
  const MapCourse* best = nullptr;
  for (const MapCourse& c : data.courses) {
    if (!(c.window_start <= t && t < c.gun())) continue;
    if (!best || c.gun() - t < best->gun() - t) best = &c;
  }
  return best;
}

const MapCourse* nearest_race(const MapData& data, double t) {
  // Returns null only when there are no courses.
  if (const MapCourse* c = race_at(data, t)) return c;
  const MapCourse* best = nullptr;
  for (const MapCourse& c : data.courses) {
    if (!best || std::fabs(c.gun() - t) < std::fabs(best->gun() - t)) best = &c;
  }
  return best;
}

CourseView race_course_view(const MapCourse& course, LegSelection leg) {
  if (const CourseLeg* l = selected_leg(course, leg)) {
    return {LegDirection{l->has_direction, l->from, l->to}, l->lines, l->marks};
  }
  return {std::nullopt, course.lines, course.marks};
}

std::array<double, 4> course_extent(const MapCourse& course, LegSelection leg) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starting from infinities leaves min above max when no finite point is added.
  double min_lat = inf, max_lat = -inf, min_lon = inf, max_lon = -inf;
  auto add = [&](double lat, double lon) {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return;
    widen(min_lat, max_lat, lat);
    widen(min_lon, max_lon, lon);
  };
  const CourseView view = race_course_view(course, leg);
  for (const CourseLine& line : view.lines) {
    add(line.from.lat, line.from.lon);
    add(line.to.lat, line.to.lon);
  }
  for (const CourseMark& mark : view.marks) {
    const LatLon p = mark.position;
    if (mark.kind != CourseMarkKind::Mark) {
      add(p.lat, p.lon);
      continue;
    }
    // A mark counts as the two corners of its zone's box.
    const LatLonHalfWidths d = radius_half_widths(p.lat, course.zone_radius);
    add(p.lat - d.lat, p.lon - d.lon);
    add(p.lat + d.lat, p.lon + d.lon);
  }
  return {min_lat, max_lat, min_lon, max_lon};
}

std::optional<double> race_map_bearing(const MapCourse& course, LegSelection leg) {
  const CourseLeg* l = selected_leg(course, leg);
  if (!l || !l->has_direction) return course.first_leg_bearing;
  double theta = ferrow::initial_bearing({l->from.lat, l->from.lon}, {l->to.lat, l->to.lon});
  if (course.first_leg_bearing) {
    // `off` is the signed difference in (-180, 180]. When the leg points more than 90° away from
    // the first leg, it is reversed: with a first leg of 0 and theta 200, off is -160, so theta
    // becomes 20.
    const double off = std::fmod(std::fmod(theta - *course.first_leg_bearing, 360.0) + 540.0, 360.0) - 180.0;
    if (std::fabs(off) > 90) theta = normalise_bearing(theta + 180);
  }
  return theta;
}

size_t count_course_lines(const MapData& data) {
  size_t n = 0;
  for (const MapCourse& c : data.courses) n += c.lines.size();
  return n;
}

size_t count_course_marks(const MapData& data) {
  size_t n = 0;
  for (const MapCourse& c : data.courses) n += c.marks.size();
  return n;
}

}  // namespace present
