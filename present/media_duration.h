#pragma once
// Lengths of media as people read them: "59.9 s", "1:15.3", "1:02:05.5". The length is rounded
// to the shown unit before it is split, so a length just under a minute boundary carries into
// the minute instead of reading "1:60.0".

#include <cstdint>
#include <optional>
#include <string>

namespace present {

struct DurationParts {
  std::uint64_t hours = 0;
  std::uint64_t minutes = 0;   // 0 to 59
  std::uint64_t seconds = 0;   // 0 to 59
  std::uint64_t fraction = 0;  // 0 to divisions − 1
  bool operator==(const DurationParts&) const = default;
};

// Rounds `seconds` to whole 1/`divisions` of a second (halves away from zero, saturating) and
// splits it into hours, minutes, seconds and the remaining fraction. None for a length that is
// negative or not finite, or for zero divisions.
std::optional<DurationParts> split_rounded_duration(double seconds, std::uint32_t divisions);

// "0.0 s" for a length that is not a positive finite number; below a minute (after rounding
// to tenths) "{s.t} s"; then "{m}:{ss.t}" and from an hour "{h}:{mm}:{ss.t}".
std::string format_media_duration(double seconds);

}  // namespace present
