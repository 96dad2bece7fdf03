#pragma once
// Wall clocks in named IANA time zones. A zone name is known when the installed tz database
// lists it as a zone or a link, spelled exactly (letter case matters); every operation takes
// the name as text and gives nothing for an unknown one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct LocalComponents {
  int64_t year = 0;
  uint32_t month = 1;  // 1 to 12
  uint32_t day = 1;
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;

  bool operator==(const LocalComponents&) const = default;
};

bool is_known_time_zone(std::string_view name);
// Every known zone and link name, sorted by their bytes.
const std::vector<std::string>& time_zone_names();

// Unix time of a wall-clock time (month 1 to 12) in a zone. A wall time that occurs twice
// gives the earlier instant; one inside a gap is read one hour later and the hour taken off
// again. A millisecond of 1000 to 1999 is accepted at second 59 as a leap-second reading.
std::optional<double> unix_time_from_local_components(int64_t year, uint32_t month, uint32_t day,
                                                      uint32_t hour, uint32_t minute,
                                                      uint32_t second, uint32_t millisecond,
                                                      std::string_view zone);

std::optional<LocalComponents> local_components_in_zone(double unix_time, std::string_view zone);

// Seconds east of UTC in force at that instant.
std::optional<int32_t> utc_offset_in_zone(double unix_time, std::string_view zone);

// "%H:%M" in the zone.
std::optional<std::string> format_hour_minute_in_zone(double unix_time, std::string_view zone);

// "%Y-%m-%dT%H:%M:%S%.3f%:z" in the zone, e.g. 2024-06-01T14:03:07.400+02:00.
std::optional<std::string> format_iso_in_zone(double unix_time, std::string_view zone);

// "2024-06-01 14:03:07.4 +02:00" (tenths truncated).
std::optional<std::string> format_date_time_zone(double unix_time, std::string_view zone);

// Applies a pattern ("%Y", "%m", "%d", "%H", "%M", "%S", "%.3f", "%:z", "%%") to the wall
// clock in the zone; without a zone, or when that fails, to the UTC wall clock of the time
// rounded down to whole seconds; the empty text when that fails too.
std::string format_in_zone(double unix_time, const std::optional<std::string>& zone,
                           std::string_view pattern);

// "2024-06-01 14-03-07" for export file names.
std::string format_file_stamp_in_zone(double unix_time, const std::optional<std::string>& zone);

// "2024:06:01 14:03:07" for photo metadata.
std::string format_exif_stamp_in_zone(double unix_time, const std::optional<std::string>& zone);

// The computer's IANA zone: TZ when it names a known zone, else the zone the /etc/localtime
// link points into, else /etc/timezone; none when no source names a known zone.
std::optional<std::string> system_time_zone_name();

}  // namespace base
