#pragma once
// The texts a user types into the interpretation bar: a file time ("2024-06-01 14:03:27.5",
// "2024-06-01T14:03", "-0044-03-15 12:00:00") and an offset in seconds ("2.5", "1e2") or as
// [-]HH:MM:SS ("-1:30", "1:02:03.5").

#include <optional>
#include <string_view>

#include "base/time/time_components.h"

namespace present {

// The wall-clock time of the text, month counted from 0; none when it does not parse or names
// no real date and time.
std::optional<base::TimeComponents> parse_file_time(std::string_view text);

// The offset in seconds; none when it does not parse or is not finite.
std::optional<double> parse_offset_text(std::string_view text);

}  // namespace present
