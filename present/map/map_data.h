#pragma once
// What map panes draw from, built once per load: every boat's positions with time and heading,
// and every race's course (marks, lines and legs) with its time window and mark-zone radius.
// Latitudes and longitudes in degrees, times in seconds since 1970, bearings in [0, 360).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shared_text.h"
#include "datasource/document/race.h"
#include "datasource/loading/loaded_document.h"

namespace present {

struct LatLon {
  double lat = 0;
  double lon = 0;
  bool operator==(const LatLon&) const = default;
};

struct TrackPoint {
  std::optional<double> heading;  // present only when finite
  double time = 0;
  double lat = 0;
  double lon = 0;
  bool operator==(const TrackPoint&) const = default;
};

struct MapBoat {
  std::string key;
  base::SharedText name;  // "?" when the boat has none
  std::vector<TrackPoint> points;  // in time-index order
  std::optional<std::string> colour;  // the document's colour text, uninterpreted
  size_t index = 0;  // position in the document's boat list
  double gps_offset = 0;
  double boat_length = 0;  // metres
};

enum class CourseLineKind : std::uint8_t { Start = 0, Finish = 1, Gate = 2 };
enum class CourseMarkKind : std::uint8_t { Mark = 0, Offset = 1, StartFirst = 2, StartSecond = 3 };

struct CourseLine {
  LatLon from;
  LatLon to;
  CourseLineKind kind = CourseLineKind::Gate;
  bool operator==(const CourseLine&) const = default;
};

struct CourseMark {
  LatLon position;
  CourseMarkKind kind = CourseMarkKind::Mark;
  bool operator==(const CourseMark&) const = default;
};

struct CourseLeg {
  bool has_direction = false;
  LatLon from;  // zeros when unavailable
  LatLon to;
  std::vector<CourseLine> lines;
  std::vector<CourseMark> marks;
};

struct MapCourse {
  std::optional<double> first_leg_bearing;
  std::optional<double> start_line_normal;
  std::string name;  // "Race" when the race has none
  std::vector<CourseLine> lines;
  std::vector<CourseMark> marks;
  std::vector<CourseLeg> legs;
  size_t race_index = 0;
  double window_start = 0;  // the gun minus 300 s
  double end = 0;
  double zone_radius = 0;  // metres

  double gun() const { return window_start + PRESTART_S; }
  static constexpr double PRESTART_S = 300;
};

struct MapData {
  std::vector<MapBoat> boats;
  std::vector<MapCourse> courses;
};

// Channel names tried in order for a boat's position and heading.
inline constexpr std::string_view LAT_ALIASES[] = {"Lat", "Latitude", "latitude", "LatCenter", "lat"};
inline constexpr std::string_view LON_ALIASES[] = {"Lon", "Longitude", "longitude", "LonCenter", "lng", "lon"};
inline constexpr std::string_view HEADING_ALIASES[] = {"Heading", "COG", "Course", "Cog", "heading"};

// The first alias (in order) that a channel name equals exactly; when none does, the first that
// equals ignoring ASCII case. The result is spelled as the boat spells it.
template <class Aliases>
std::optional<std::string> resolve_channel_name(const std::vector<std::string>& channel_names,
                                                const Aliases& aliases);

MapData build_map_data(const datasource::LoadedDocument& doc);

std::pair<std::vector<CourseLine>, std::vector<CourseMark>> course_geometry(
    std::span<const datasource::CourseElement> elements);
std::vector<CourseLeg> course_legs(std::span<const datasource::CourseElement> elements);
struct CourseBearings {
  std::optional<double> first_leg_bearing;
  std::optional<double> start_line_normal;
};
CourseBearings course_bearings(std::span<const datasource::CourseElement> elements);
std::optional<LatLon> element_center(const datasource::CourseElement& element);

// --- implementation of the template above

bool channel_name_matches(std::string_view channel, std::string_view alias, bool ignore_case);

template <class Aliases>
std::optional<std::string> resolve_channel_name(const std::vector<std::string>& channel_names,
                                                const Aliases& aliases) {
  for (const bool ignore_case : {false, true}) {
    for (const auto& alias : aliases) {
      for (const std::string& name : channel_names) {
        if (channel_name_matches(name, alias, ignore_case)) return name;
      }
    }
  }
  return std::nullopt;
}

}  // namespace present
