#pragma once
// Sequence rules the timeline, the course legs and the layout share: which coverage-band
// times can be snapped to, the earliest event, which maneuvers count as one, where a course
// breaks into legs, and which media groups a layout has not placed yet.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "datasource/document/race.h"
#include "present/layout/pane_state.h"
#include "present/media/coverage_band.h"
#include "present/timeline/timeline_model.h"

namespace present {

// Every range start of every band (video, unresolved, audio) and every still, when a known time.
std::vector<double> band_edge_candidates(const std::vector<CoverageBand>& bands);

// The smallest of `start` and every race start, leg start, maneuver and comment time that is
// not NaN or infinite.
double earliest_event_time(double start, const std::vector<TimelineRace>& races, const std::vector<TimelineLeg>& legs,
                           const std::vector<TimelineEvent>& maneuvers, const std::vector<TimelineEvent>& comments);

// Drops every maneuver less than 0.5 s after the last kept one of the same kind.
void merge_close_maneuvers(std::vector<TimelineEvent>& maneuvers);

struct LatLonDeg {
  double lat = 0;
  double lon = 0;

  bool operator==(const LatLonDeg&) const = default;
};

// Where a course element is: its first coordinate, for marks, gates, offsets and lines.
std::optional<LatLonDeg> course_element_position(const datasource::CourseElement& element);

// Positions of the elements that start or end a leg: those with a position, except offsets.
std::vector<std::size_t> course_leg_breaks(const std::vector<datasource::CourseElement>& elements);

struct CourseLegSpan {
  std::size_t first = 0;  // element positions, both included
  std::size_t last = 0;
  bool has_chord = false;  // both ends have positions at least 5e-7 degrees apart
  LatLonDeg from;          // (0, 0) when either end has no position
  LatLonDeg to;

  bool operator==(const CourseLegSpan&) const = default;
};

// One record per leg between consecutive breaks; the drawn path of a leg belongs to the map.
std::vector<CourseLegSpan> course_leg_spans(const std::vector<datasource::CourseElement>& elements);

// (first[r], second[r], third[r], fourth[r]) for every row of [first_row, end_row), which
// must lie inside all four columns.
std::vector<std::array<double, 4>> gather_wind_columns(const std::vector<double>& first,
                                                       const std::vector<double>& second,
                                                       const std::vector<double>& third,
                                                       const std::vector<double>& fourth, std::size_t first_row,
                                                       std::size_t end_row);

// The keys of `refs`, in order, that `shown` does not hold.
std::vector<std::string> unplaced_media_keys(const std::vector<MediaRef>& refs, const std::vector<std::string>& shown);

}  // namespace present
