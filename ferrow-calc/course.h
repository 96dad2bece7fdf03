#pragma once
// Course geometry and mark passings: when a boat passed each element of a course, and the
// per-course figures the course channels are answered from.

#include "ferrow-calc/calc_types.h"

#include <optional>
#include <utility>
#include <vector>

namespace ferrow {

// The line whose crossing counts as passing `element`: a line or gate itself; for a single mark
// a line of 100 km from the mark to the outside of the turn (pointing away from both
// neighbours), beyond the mark along the approach when there is no next element, and due north
// for a first element.
std::pair<Position, Position> gate_line(const CalcCourseElement& element, const CalcCourseElement* previous,
                                        const CalcCourseElement* next);

// The times (whole milliseconds) at which the boat passed element 0, 1, 2, ... in turn, looked
// for from from_ms up to until_ms (to the end of the data when none). Positions are read from
// "LatBow"/"LonBow" when `bow`, else from "Lat"/"Lon".
std::vector<double> mark_passing_times(const LogDataSource& source, const CalcCourse& course, double from_ms,
                                       std::optional<double> until_ms, bool bow);

// One boat's progress round one course from one start; immutable once built.
struct CourseModel {
  std::vector<double> passings;
  std::vector<Position> centers;
  std::vector<double> leg_lengths;         // 0 for element 0, then center i-1 to center i
  std::vector<double> distance_to_center;  // leg_lengths summed up to and including element i
  std::vector<unsigned> offset_counts;     // elements of kind Offset among 0..i
  // 1000 m to the right of the leg that starts at element i; none for the last element.
  std::vector<std::optional<Position>> perpendicular_points;
  // What every row is measured against, for each element but the last: the line from the
  // perpendicular point to the center (progress past the center) and the leg to the next center.
  std::vector<CrossTrack> squares;
  std::vector<CrossTrack> legs;
};

// The signed distance off the leg from center i to center i + 1, positive to its right.
double cross_track_on_leg(const CourseModel& model, std::size_t i, Position position);

CourseModel build_course_model(const LogDataSource& source, const CalcCourse& course, double from_ms, bool bow);

// The element the boat last passed at t: none before the first passing and from the passing of
// the last element (the finish) on.
std::optional<std::size_t> current_element(const CourseModel& model, double t);

// The distance sailed along the course at `position`: the course distance to center i plus the
// signed progress past the line through center i square to the next leg.
double log_along_course_at(const CourseModel& model, std::size_t i, std::optional<Position> position);

}  // namespace ferrow
