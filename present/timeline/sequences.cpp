/*
 * Turns timeline and course data into plain lists for display: coverage band edge times, the
 * earliest event time, maneuvers with near repeats merged, course element positions, legs between
 * placed elements, row-aligned wind columns, and media keys not yet shown. The course helpers
 * build on one another. course_element_position decides which elements have a place,
 * course_leg_breaks keeps the placed ones that are not Offset, and course_leg_spans pairs each
 * break with the next. Apart from merge_close_maneuvers, which rewrites its vector in place, each
 * function only reads its arguments and returns a new value.
 */
#include "present/timeline/sequences.h"

#include <algorithm>
#include <cmath>

#include "present/clamp.h"

namespace present {

// Only range starts and still times are collected; range ends are not. Unknown times are skipped,
// and the list follows band order without sorting or removing duplicates.
std::vector<double> band_edge_candidates(const std::vector<CoverageBand>& bands) {
  std::vector<double> out;
  for (const CoverageBand& band : bands) {
    for (const auto* list : {&band.video, &band.unresolved, &band.audio}) {
      for (const TimeRange& r : *list) {
        if (is_known_time(r.start)) out.push_back(r.start);
      }
    }
    for (double t : band.stills) {
      if (is_known_time(t)) out.push_back(t);
    }
  }
  return out;
}

// The result starts from start, so it is never later than start, and non-finite event times are
// ignored.
double earliest_event_time(double start, const std::vector<TimelineRace>& races, const std::vector<TimelineLeg>& legs,
                           const std::vector<TimelineEvent>& maneuvers, const std::vector<TimelineEvent>& comments) {
  double best = start;
  auto take = [&](double t) {
    if (std::isfinite(t)) best = std::min(best, t);
  };
  for (const TimelineRace& r : races) take(r.start);
  for (const TimelineLeg& l : legs) take(l.start);
  for (const TimelineEvent& e : maneuvers) take(e.time);
  for (const TimelineEvent& e : comments) take(e.time);
  return best;
}

void merge_close_maneuvers(std::vector<TimelineEvent>& maneuvers) {
  std::vector<TimelineEvent> kept;
  kept.reserve(maneuvers.size());
  for (TimelineEvent& e : maneuvers) {
    if (!kept.empty() && std::fabs(e.time - kept.back().time) < 0.5 && e.kind == kept.back().kind) continue;
    kept.push_back(std::move(e));
  }
  maneuvers = std::move(kept);
}

// Only elements of the five listed types count as placed, and only their first coordinate is used.
// A missing type or first coordinate gives no position.
std::optional<LatLonDeg> course_element_position(const datasource::CourseElement& element) {
  static constexpr std::array<std::string_view, 5> kPlaced{"Gate", "Mark", "Offset", "StartLine", "FinishLine"};
  if (!element.type || !element.coord1) return std::nullopt;
  if (std::find(kPlaced.begin(), kPlaced.end(), *element.type) == kPlaced.end()) return std::nullopt;
  return LatLonDeg{element.coord1->lat, element.coord1->lon};
}

// Offset elements have a position but neither start nor end a leg.
std::vector<std::size_t> course_leg_breaks(const std::vector<datasource::CourseElement>& elements) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (course_element_position(elements[i]) && *elements[i].type != "Offset") out.push_back(i);
  }
  return out;
}

// Legs pair consecutive breaks, so n breaks give n−1 legs. With fewer than two breaks the list is
// empty, and writing the test as i + 1 < size avoids unsigned wrap-around when there are none.
std::vector<CourseLegSpan> course_leg_spans(const std::vector<datasource::CourseElement>& elements) {
  std::vector<std::size_t> breaks = course_leg_breaks(elements);
  std::vector<CourseLegSpan> out;
  for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
    CourseLegSpan leg;
    leg.first = breaks[i];
    leg.last = breaks[i + 1];
    std::optional<LatLonDeg> a = course_element_position(elements[leg.first]);
    std::optional<LatLonDeg> b = course_element_position(elements[leg.last]);
    if (a && b) {
      leg.from = *a;
      leg.to = *b;
      // A leg has a chord only when its ends differ by at least 5e-7 degrees in latitude or
      // longitude; otherwise the two marks count as the same point.
      leg.has_chord = std::fabs(a->lat - b->lat) >= 5e-7 || std::fabs(a->lon - b->lon) >= 5e-7;
    }
    out.push_back(leg);
  }
  return out;
}

std::vector<std::array<double, 4>> gather_wind_columns(const std::vector<double>& first,
                                                       const std::vector<double>& second,
                                                       const std::vector<double>& third,
                                                       const std::vector<double>& fourth, std::size_t first_row,
                                                       std::size_t end_row) {
  // The row count is the shortest of the four columns and end_row, so a first_row at or beyond it
  // gives an empty result.
  std::size_t rows = std::min({first.size(), second.size(), third.size(), fourth.size(), end_row});
  std::vector<std::array<double, 4>> out;
  for (std::size_t r = first_row; r < rows; ++r) out.push_back({first[r], second[r], third[r], fourth[r]});
  return out;
}

// Each key is looked up by a linear search in shown. The order of refs is kept, and repeated
// unshown keys appear once per ref.
std::vector<std::string> unplaced_media_keys(const std::vector<MediaRef>& refs, const std::vector<std::string>& shown) {
  std::vector<std::string> out;
  for (const MediaRef& ref : refs) {
    if (std::find(shown.begin(), shown.end(), ref.key) == shown.end()) out.push_back(ref.key);
  }
  return out;
}

}  // namespace present
