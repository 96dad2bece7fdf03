#pragma once
// UTC time texts and conversions. Unix time is seconds since 1970-01-01T00:00:00Z as a
// 64-bit float; fractions allowed, negative before 1970.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/time/time_components.h"

namespace base {

// Whole milliseconds of a Unix time, rounded half away from zero; NaN gives 0 and values
// beyond the 64-bit range saturate.
int64_t unix_millis_saturating(double unix_time);

// The UTC date ("YYYY-MM-DD", the year zero-padded to four characters with its sign) and
// time ("HH:MM:SS.mmm") of a Unix time rounded to the millisecond.
std::pair<std::string, std::string> split_utc_date_time(double unix_time);

// "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string format_iso_utc(double unix_time);

// "YYYY-MM-DD HH:MM:SS.t +00:00" (tenths cut from the rounded milliseconds).
std::string format_utc_tenths(double unix_time);

// Reads a UTC date-time text such as "2024-03-05T12:34:56.789Z" or "2024-03-05 12:34".
// Surrounding white space and trailing "Z"s are dropped; offsets are not read.
std::optional<double> parse_iso_time(std::string_view text);

// Components with month 1 to 12 read as UTC; none for an invalid date or hour >= 24,
// minute >= 60, second >= 60, millisecond >= 1000.
std::optional<double> unix_time_from_utc_components(int64_t year, uint32_t month, uint32_t day,
                                                    uint32_t hour, uint32_t minute,
                                                    uint32_t second, uint32_t millisecond);

// The UTC components (month 0 to 11) of a Unix time rounded to the millisecond; none for a
// time that is not finite or whose year lies outside -100000..100000.
std::optional<TimeComponents> utc_components_from_unix_time(double unix_time);

// The text after its first blank when that blank is the eleventh character (after a date
// such as 2024-06-01), else the text unchanged.
std::string strip_date_prefix(std::string_view text);

}  // namespace base
