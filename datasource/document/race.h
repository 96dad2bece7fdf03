/*
 * Declares the JSON records of a race: its key, name, start and end texts, type and course. A
 * course holds a type, a mark zone radius, typed elements with up to two coordinates each, and a
 * boundary given as a list of coordinates. Each record names its JSON members in json_members for
 * the record macro and compares member by member through a defaulted operator.
 */
#pragma once
// A race of the document and the course sailed in it.

#include <optional>
#include <string>
#include <vector>

#include "base/json/record.h"

namespace datasource {

struct Coordinate {
  double lat = 0;  // degrees
  double lon = 0;

  static constexpr std::string_view json_name = "Coordinate";
  static auto json_members() {
    using namespace base::json;
    // These are the only required members in this header; every other member is optional or has a
    // default, so a coordinate lacking "lat" or "lon" fails to read.
    return std::make_tuple(required("lat", &Coordinate::lat), required("lon", &Coordinate::lon));
  }
  TAVIO_JSON_RECORD(Coordinate)
  bool operator==(const Coordinate&) const = default;
};

struct CourseElement {
  std::optional<std::string> type;  // "StartLine", "FinishLine", "Gate", "Mark", "Offset", ...
  std::optional<Coordinate> coord1;
  std::optional<Coordinate> coord2;

  static constexpr std::string_view json_name = "CourseElement";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("type", &CourseElement::type),
                           optional("coord1", &CourseElement::coord1),
                           optional("coord2", &CourseElement::coord2));
  }
  TAVIO_JSON_RECORD(CourseElement)
  bool operator==(const CourseElement&) const = default;
};

struct Course {
  std::optional<std::string> type;
  // Read from "markZoneRadius"; like every optional member here it stays empty when the JSON lacks
  // it.
  std::optional<double> mark_zone_radius;  // metres
  std::vector<CourseElement> elements;
  std::vector<Coordinate> boundary;

  static constexpr std::string_view json_name = "Course";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("type", &Course::type),
                           optional("markZoneRadius", &Course::mark_zone_radius),
                           default_also_null("elements", &Course::elements),
                           default_also_null("boundary", &Course::boundary));
  }
  TAVIO_JSON_RECORD(Course)
  bool operator==(const Course&) const = default;
};

struct Race {
  std::optional<std::string> key;
  std::optional<std::string> name;
  std::optional<std::string> start_time;  // UTC date-time text, stored unparsed
  std::optional<std::string> end_time;
  std::optional<std::string> race_type;
  std::optional<Course> course;

  static constexpr std::string_view json_name = "Race";
  static auto json_members() {
    using namespace base::json;
    // The JSON names are camel case ("startTime", "raceType"), while the fields use underscores,
    // so renaming a field leaves the stored format unchanged.
    return std::make_tuple(optional("key", &Race::key), optional("name", &Race::name),
                           optional("startTime", &Race::start_time),
                           optional("endTime", &Race::end_time),
                           optional("raceType", &Race::race_type), optional("course", &Race::course));
  }
  TAVIO_JSON_RECORD(Race)
  bool operator==(const Race&) const = default;
};

}  // namespace datasource
