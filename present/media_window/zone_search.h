#pragma once
// The time-zone menu's rows and search: the zones that matter for the selected files, the
// common zones ordered by their offset, and the search of the whole zone database by name or by
// UTC offset ("new york", "+1", "gmt-3", "UTC+05:30"). Offsets are read at a reference wall
// time: the wall clock the first selected file is placed at.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "present/media_window/media_row.h"

namespace present {

inline constexpr std::array<std::string_view, 24> kCommonZones = {
    "Pacific/Honolulu", "America/Anchorage", "America/Los_Angeles", "America/Denver",  "America/Chicago",
    "America/New_York", "America/St_Johns",  "America/Sao_Paulo",   "Atlantic/Azores", "Europe/London",
    "Europe/Berlin",    "Europe/Madrid",     "Europe/Helsinki",     "Africa/Johannesburg", "Europe/Moscow",
    "Asia/Dubai",       "Asia/Karachi",      "Asia/Kolkata",        "Asia/Bangkok",    "Asia/Shanghai",
    "Asia/Tokyo",       "Australia/Darwin",  "Australia/Sydney",    "Pacific/Auckland"};

inline constexpr std::string_view kNoZoneMatches = "No time zone matches that";
inline constexpr std::string_view kUnknownZoneHover =
    "This build does not know this time zone. Files carrying it are read as UTC; pick a zone below to put them in "
    "a zone it knows.";

// One row of the menu's first part.
struct ZoneChoice {
  std::string name;
  std::string label;  // may be empty
  bool known = false;

  bool operator==(const ZoneChoice&) const = default;
};

// Appends the zone, or, when a row of that name exists, adds the label to its label.
void add_zone_choice(std::vector<ZoneChoice>& choices, std::string_view name, std::string_view label);

// What the menu offers besides the selected files' own zones.
struct ZoneChoiceContext {
  // Every zone the document's files carry with its number of files, ordered by name.
  std::vector<std::pair<std::string, std::size_t>> zones_in_use;
  std::vector<std::string> recent_zones;  // newest first
  std::optional<std::string> event_zone;
  std::optional<std::string> system_zone;
};

// The rows of the menu's first part: the selection's zones (in order of first appearance), the
// event zone, this computer's, the four most used, UTC and three recent ones.
std::vector<ZoneChoice> build_zone_choices(const std::vector<std::optional<std::string>>& selected_zones,
                                           const ZoneChoiceContext& context);

// The wall time the menu reads offsets at: the reference when there is one, else the UTC
// clock of `now` (1970-01-01 00:00:00 when that cannot be formed).
PlacingTime zone_reference_time(const std::optional<PlacingTime>& reference, double now);

// The zone's UTC offset at the reference wall time read in that zone; none for an unknown
// zone or a wall time it cannot place.
std::optional<std::int32_t> zone_offset_at(std::string_view zone, const PlacingTime& reference);

// ASCII letters lower-cased and "_" made a blank.
std::string zone_search_text(std::string_view text);

// The offset part of a filter.
struct OffsetQuery {
  enum class Kind { None, SignOnly, Offset, Malformed } kind = Kind::None;
  bool negative = false;
  std::optional<std::uint32_t> hours;
  std::optional<std::uint32_t> minutes;

  bool operator==(const OffsetQuery&) const = default;
};
OffsetQuery offset_query_of(std::string_view name_query);

bool zone_matches_filter(std::string_view zone, std::string_view name_query, const OffsetQuery& query,
                         const PlacingTime& reference);

// Every database name the filter finds, in the database's order.
std::vector<std::string> search_zones(std::string_view filter, const PlacingTime& reference);

// The common zones that are not among the choices, by offset at the reference (zones without
// one first), then by name.
std::vector<std::string> common_zone_list(const PlacingTime& reference, const std::vector<ZoneChoice>& choices);

// A row's right-hand text: "{label}  {offset}", the label or the offset alone, or nothing.
std::string zone_row_right_text(std::optional<std::int32_t> offset, std::string_view label);

// The height bound of the menu's list: 0.65 of the screen, between 320 and 900 points.
float zone_list_max_height(float screen_height);

}  // namespace present
