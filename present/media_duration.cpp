/*
 * Turns a length in seconds into display text by first rounding it to whole tenths of a second, so
 * any carry into seconds, minutes or hours happens before the split. format_media_duration filters
 * out non-positive and non-finite lengths itself and then relies on split_rounded_duration for the
 * parts.
 */
#include "present/media_duration.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace present {

std::optional<DurationParts> split_rounded_duration(double seconds, std::uint32_t divisions) {
  if (!std::isfinite(seconds) || seconds < 0 || divisions == 0) return std::nullopt;
  // Rounding happens on the scaled value: 59.96 s at 10 divisions gives 599.6, which rounds to 600
  // units, so whole is 60 and the text reads 1:00.0.
  const double scaled = std::round(seconds * divisions);
  constexpr double kLimit = 18446744073709551615.0;  // 2^64 − 1 rounds up to 2^64 as a double
  // Values at or past the top of the 64-bit range are pinned to its maximum, because casting an
  // out-of-range double to an integer is undefined.
  const std::uint64_t units = scaled >= kLimit ? std::numeric_limits<std::uint64_t>::max()
                                               : static_cast<std::uint64_t>(scaled);
  const std::uint64_t whole = units / divisions;
  return DurationParts{whole / 3600, whole / 60 % 60, whole % 60, units % divisions};
}

std::string format_media_duration(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return "0.0 s";
  // The guard above leaves only positive finite lengths, for which the split with 10 divisions
  // always returns a value.
  const DurationParts p = *split_rounded_duration(seconds, 10);
  if (p.hours == 0 && p.minutes == 0) return fmt::format("{}.{} s", p.seconds, p.fraction);
  if (p.hours == 0) return fmt::format("{}:{:02}.{}", p.minutes, p.seconds, p.fraction);
  return fmt::format("{}:{:02}:{:02}.{}", p.hours, p.minutes, p.seconds, p.fraction);
}

}  // namespace present
