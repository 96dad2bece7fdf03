/*
 * Turns a loaded document into map data: for each boat, the finite position fixes with their time
 * and optional heading, and for each race, its course geometry, legs, bearings, time window and
 * mark-zone radius. Channel names are resolved through alias lists, first by exact match and then
 * ignoring case. Course elements are classified by their type text into start, finish and gate
 * lines and into marks. Two points within 5e-7° in both latitude and longitude count as one mark,
 * and that tolerance also decides whether a leg has a direction. Courses are built after boats,
 * because the fallback zone radius reads the first kept boat's length.
 */
#include "present/map/map_data.h"

#include <algorithm>
#include <cmath>

#include "base/time/utc.h"
#include "datasource/loading/channel_queries.h"
#include "ferrow-calc/geodesy.h"
#include "base/ascii_text.h"
#include "present/map/projection.h"

namespace present {
namespace {

using datasource::CourseElement;

// A position tolerance in degrees, applied separately to latitude and to longitude.
constexpr double SAME_MARK_DEG = 5e-7;
constexpr double AC36_ZONE_RADIUS_M = 70;
constexpr double ZONE_BOAT_LENGTHS = 3;

LatLon lat_lon(const datasource::Coordinate& c) { return {c.lat, c.lon}; }
ferrow::Position position(LatLon p) { return {p.lat, p.lon}; }

bool same_position(LatLon a, LatLon b) {
  return std::fabs(a.lat - b.lat) < SAME_MARK_DEG && std::fabs(a.lon - b.lon) < SAME_MARK_DEG;
}

bool is_type(const CourseElement& e, std::string_view type) { return e.type && *e.type == type; }

// After the stable sort, finish lines come first, then gates, then start lines. That order differs
// from the enum's own values, and lines of one kind keep their element order.
int line_order(CourseLineKind kind) {
  switch (kind) {
    case CourseLineKind::Finish:
      return 0;
    case CourseLineKind::Gate:
      return 1;
    case CourseLineKind::Start:
      return 2;
  }
  return 3;
}

std::optional<MapBoat> map_boat(const datasource::LoadedDocument& doc, const datasource::BoatIndex& boats,
                                const datasource::Boat& boat, size_t index) {
  const std::vector<std::string> names = datasource::boat_stored_channel_names(doc, boats, boat.key);
  const auto lat_name = resolve_channel_name(names, LAT_ALIASES);
  const auto lon_name = resolve_channel_name(names, LON_ALIASES);
  // If the boat has no latitude or longitude channel it gets no map entry at all, whereas a
  // missing heading only leaves the headings empty.
  if (!lat_name || !lon_name) return std::nullopt;
  const auto heading_name = resolve_channel_name(names, HEADING_ALIASES);
  std::vector<std::string> wanted{*lat_name, *lon_name};
  if (heading_name) wanted.push_back(*heading_name);
  auto data = datasource::boat_channel_data(doc, boats, boat.key, wanted);
  if (!data.ok()) return std::nullopt;
  const auto lat_column = data->columns.find(*lat_name);
  const auto lon_column = data->columns.find(*lon_name);
  if (lat_column == data->columns.end() || lon_column == data->columns.end()) return std::nullopt;
  const datasource::ColumnSlice times = data->index();
  const datasource::ColumnSlice lat = lat_column->second.slice();
  const datasource::ColumnSlice lon = lon_column->second.slice();
  // This starts empty, so when there is no heading column the `row < heading.size()` test skips
  // every heading.
  datasource::ColumnSlice heading;
  if (heading_name) {
    if (auto it = data->columns.find(*heading_name); it != data->columns.end()) heading = it->second.slice();
  }
  MapBoat out;
  // Rows beyond the shortest of time, latitude and longitude are dropped.
  const size_t rows = std::min({times.size(), lat.size(), lon.size()});
  out.points.reserve(rows);
  for (size_t row = 0; row < rows; ++row) {
    const double phi = lat[row], lambda = lon[row];
    if (!std::isfinite(phi) || !std::isfinite(lambda)) continue;
    if (phi == 0 && lambda == 0) continue;  // a fix at 0°, 0° is no fix
    TrackPoint p{std::nullopt, times[row], phi, lambda};
    if (row < heading.size() && std::isfinite(heading[row])) p.heading = heading[row];
    out.points.push_back(p);
  }
  // A boat with no usable fix is left out, so the `index` stored later can skip numbers in
  // MapData.
  if (out.points.empty()) return std::nullopt;
  out.key = boat.key;
  out.name = boat.name.value_or("?");
  out.colour = boat.color;
  out.index = index;
  out.gps_offset = boat.gps_offset;
  out.boat_length = boat.boat_length;
  return out;
}

std::optional<MapCourse> map_course(const datasource::Race& race, size_t race_index, const MapData& data) {
  // A race gets no course when it has no course, no start time, a start time that does not parse,
  // or elements that give neither a line nor a mark.
  if (!race.course || !race.start_time) return std::nullopt;
  const auto start = base::parse_iso_time(*race.start_time);
  if (!start) return std::nullopt;
  const datasource::Course& course = *race.course;
  auto [lines, marks] = course_geometry(course.elements);
  if (lines.empty() && marks.empty()) return std::nullopt;
  MapCourse out;
  const CourseBearings bearings = course_bearings(course.elements);
  out.first_leg_bearing = bearings.first_leg_bearing;
  out.start_line_normal = bearings.start_line_normal;
  out.name = race.name.value_or("Race");
  out.lines = std::move(lines);
  out.marks = std::move(marks);
  out.legs = course_legs(course.elements);
  out.race_index = race_index;
  out.window_start = *start - MapCourse::PRESTART_S;
  std::optional<double> end = race.end_time ? base::parse_iso_time(*race.end_time) : std::nullopt;
  // An end that is missing or does not parse falls back to the gun, and an end before the gun is
  // raised to it, so `end` is never before the gun.
  out.end = end ? std::max(*end, *start) : *start;
  // The radius comes from the course's own value first, then 70 m for a course of type "ac36"
  // (ignoring case), then three lengths of the first boat in `data`, and 0 when there are no
  // boats.
  if (course.mark_zone_radius) {
    out.zone_radius = *course.mark_zone_radius;
  } else if (course.type && base::ascii_equal_ignore_case(*course.type, "ac36")) {
    out.zone_radius = AC36_ZONE_RADIUS_M;
  } else {
    out.zone_radius = data.boats.empty() ? 0.0 : ZONE_BOAT_LENGTHS * data.boats.front().boat_length;
  }
  return out;
}

}  // namespace

bool channel_name_matches(std::string_view channel, std::string_view alias, bool ignore_case) {
  return ignore_case ? base::ascii_equal_ignore_case(channel, alias) : channel == alias;
}

MapData build_map_data(const datasource::LoadedDocument& doc) {
  MapData data;
  const auto& boats = doc.document.boats;
  const datasource::BoatIndex index(doc.document);
  for (size_t i = 0; i < boats.size(); ++i) {
    // `i` is the boat's position in the document, so it is kept even when earlier boats were
    // dropped.
    if (auto boat = map_boat(doc, index, boats[i], i)) data.boats.push_back(std::move(*boat));
  }
  const auto& races = doc.document.races;
  for (size_t i = 0; i < races.size(); ++i) {
    // Boats have to be filled in first, because map_course reads `data.boats` for its fallback
    // zone radius.
    if (auto course = map_course(races[i], i, data)) data.courses.push_back(std::move(*course));
  }
  return data;
}

std::pair<std::vector<CourseLine>, std::vector<CourseMark>> course_geometry(std::span<const CourseElement> elements) {
  std::vector<CourseLine> lines;
  std::vector<CourseMark> marks;
  // This is a linear scan over the marks found so far, so a new mark matches any earlier one,
  // start marks included.
  auto has_mark_at = [&](LatLon p) {
    return std::any_of(marks.begin(), marks.end(), [&](const CourseMark& m) { return same_position(m.position, p); });
  };
  auto add_mark = [&](LatLon p, CourseMarkKind kind) {
    if (!has_mark_at(p)) marks.push_back({p, kind});
  };
  for (const CourseElement& e : elements) {
    if (is_type(e, "FinishLine")) {
      if (e.coord1 && e.coord2) lines.push_back({lat_lon(*e.coord1), lat_lon(*e.coord2), CourseLineKind::Finish});
    } else if (is_type(e, "StartLine")) {
      // Start marks are pushed without the duplicate check, so an earlier mark can share their
      // place. Any mark added later at a start mark's position is dropped.
      if (!e.coord1) continue;
      marks.push_back({lat_lon(*e.coord1), CourseMarkKind::StartFirst});
      if (e.coord2) {
        lines.push_back({lat_lon(*e.coord1), lat_lon(*e.coord2), CourseLineKind::Start});
        marks.push_back({lat_lon(*e.coord2), CourseMarkKind::StartSecond});
      }
    } else if (is_type(e, "Offset")) {
      if (e.coord1) add_mark(lat_lon(*e.coord1), CourseMarkKind::Offset);
    } else if (e.coord1) {
      if (e.coord2) {
        lines.push_back({lat_lon(*e.coord1), lat_lon(*e.coord2), CourseLineKind::Gate});
        add_mark(lat_lon(*e.coord1), CourseMarkKind::Mark);
        add_mark(lat_lon(*e.coord2), CourseMarkKind::Mark);
      } else {
        add_mark(lat_lon(*e.coord1), CourseMarkKind::Mark);
      }
    }
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const CourseLine& a, const CourseLine& b) { return line_order(a.kind) < line_order(b.kind); });
  return {std::move(lines), std::move(marks)};
}

std::optional<LatLon> element_center(const CourseElement& e) {
  if (!e.coord1) return std::nullopt;
  // Only these five types have a centre, and for a two-point element the centre is the
  // great-circle midpoint of its two points.
  if (!(is_type(e, "Gate") || is_type(e, "Mark") || is_type(e, "Offset") || is_type(e, "StartLine") ||
        is_type(e, "FinishLine"))) {
    return std::nullopt;
  }
  if (!e.coord2) return lat_lon(*e.coord1);
  const ferrow::Position mid =
      ferrow::great_circle_midpoint(position(lat_lon(*e.coord1)), position(lat_lon(*e.coord2)));
  return LatLon{mid.lat, mid.lon};
}

std::vector<CourseLeg> course_legs(std::span<const CourseElement> elements) {
  std::vector<std::pair<size_t, LatLon>> waypoints;
  for (size_t i = 0; i < elements.size(); ++i) {
    // Offsets are never leg ends. Because each leg's geometry covers the elements from one
    // waypoint through the next, inclusive, offsets between them still show up as marks of that
    // leg.
    if (is_type(elements[i], "Offset")) continue;
    if (auto c = element_center(elements[i])) waypoints.emplace_back(i, *c);
  }
  std::vector<CourseLeg> legs;
  for (size_t k = 0; k + 1 < waypoints.size(); ++k) {
    const auto& [first, from] = waypoints[k];
    const auto& [last, to] = waypoints[k + 1];
    auto [lines, marks] = course_geometry(elements.subspan(first, last - first + 1));
    // A leg whose two ends are within the mark tolerance has no direction, for instance one that
    // goes round a single mark and comes back.
    const bool distinct = std::fabs(from.lat - to.lat) >= SAME_MARK_DEG || std::fabs(from.lon - to.lon) >= SAME_MARK_DEG;
    legs.push_back({distinct, from, to, std::move(lines), std::move(marks)});
  }
  return legs;
}

CourseBearings course_bearings(std::span<const CourseElement> elements) {
  const auto start = std::find_if(elements.begin(), elements.end(),
                                   [](const CourseElement& e) { return is_type(e, "StartLine"); });
  // Both bearings stay empty unless the first StartLine has a first coordinate.
  if (start == elements.end() || !start->coord1) return {};
  CourseBearings out;
  const LatLon first = lat_lon(*start->coord1);
  LatLon start_position = first;
  if (start->coord2) {
    const LatLon second = lat_lon(*start->coord2);
    // This is the bearing from the second start mark to the first, turned 90° clockwise.
    out.start_line_normal = normalise_bearing(ferrow::initial_bearing(position(second), position(first)) + 90);
    // Here the line's middle is a plain average of latitude and longitude, not the great-circle
    // midpoint that element_center uses.
    start_position = {(first.lat + second.lat) / 2, (first.lon + second.lon) / 2};
  }
  const auto next = start + 1;
  // A first-leg bearing is given only when the element right after the start line is a Mark or a
  // Gate. It is aimed at that element's first point, or at the average of its two points.
  if (next != elements.end() && (is_type(*next, "Mark") || is_type(*next, "Gate")) && next->coord1) {
    LatLon mark = lat_lon(*next->coord1);
    if (next->coord2) mark = {(mark.lat + next->coord2->lat) / 2, (mark.lon + next->coord2->lon) / 2};
    out.first_leg_bearing = normalise_bearing(ferrow::initial_bearing(position(start_position), position(mark)));
  }
  return out;
}

}  // namespace present
