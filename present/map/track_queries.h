#pragma once
// Read-only queries over map data: a track's points in a time range, its position at a time,
// the tail drawn around the playhead, the course in force at a time, a course's (or leg's)
// lines, marks, extent and bearing, and the course counts of the report.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "present/map/map_data.h"

namespace present {

struct TrackSlice {
  size_t first = 0;  // index of the first point in the track
  std::span<const TrackPoint> points;
};

struct TrackWindow {
  std::optional<TrackPoint> lead;     // interpolated at the window's start
  std::optional<TrackPoint> current;  // at the time asked for
  std::optional<TrackPoint> trail;    // interpolated at the window's end
  std::span<const TrackPoint> before;  // stored points in [t - before, t)
  std::span<const TrackPoint> after;   // stored points in (t, t + after]
};

// Points with t0 <= time <= t1.
TrackSlice track_points_between(const MapBoat& boat, double t0, double t1);
std::optional<TrackPoint> track_position_at(const MapBoat& boat, double t);
TrackWindow track_window_at(const MapBoat& boat, double t, double before, double after);

// A window's points in time order, absent ends skipped; the pointers borrow from the window and
// the track.
std::vector<const TrackPoint*> tail_back_points(const TrackWindow& w);   // lead, before, current
std::vector<const TrackPoint*> tail_ahead_points(const TrackWindow& w);  // current, after, trail
std::vector<const TrackPoint*> tail_points(const TrackWindow& w);

// The course racing at t, else the one whose pre-start holds t with the soonest gun.
const MapCourse* race_at(const MapData& data, double t);
// race_at, else the course whose gun is nearest to t.
const MapCourse* nearest_race(const MapData& data, double t);

// A leg number counted from 1; absent, 0 or beyond the legs means the whole course.
using LegSelection = std::optional<size_t>;

struct LegDirection {
  bool has_direction = false;
  LatLon from;
  LatLon to;
};

struct CourseView {
  std::optional<LegDirection> direction;  // for a leg only
  std::span<const CourseLine> lines;
  std::span<const CourseMark> marks;
};

CourseView race_course_view(const MapCourse& course, LegSelection leg);
// (minimum latitude, maximum latitude, minimum longitude, maximum longitude); reversed when
// nothing widened it. Marks of kind Mark count with their zone radius.
std::array<double, 4> course_extent(const MapCourse& course, LegSelection leg);
std::optional<double> race_map_bearing(const MapCourse& course, LegSelection leg);

size_t count_course_lines(const MapData& data);
size_t count_course_marks(const MapData& data);

}  // namespace present
