/*
 * Converts seconds to 100 ns ticks with rounding and saturation, and formats a colour description
 * as one line of text for debugging.
 */
#include "media-ffmpeg/mf_cpu_frame.h"

#include <fmt/format.h>

#include <cmath>

namespace media {

int64_t seconds_to_ticks(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double ticks = std::round(seconds * double(kTicksPerSecond));
  // As a double this constant rounds up to 2^63, so the test catches every value past INT64_MAX
  // before the cast, which could not represent it; 1.5e-7 s gives 1.5, rounded to 2 ticks.
  if (ticks >= 9223372036854775807.0) return INT64_MAX;
  if (ticks <= -9223372036854775808.0) return INT64_MIN;
  return int64_t(ticks);
}

std::string MfColorInfo::debug_text() const {
  return fmt::format("MfColorInfo {{ primaries: {}, transfer: {}, matrix: {}, nominal_range: {}, is_10bit: {} }}",
                     primaries, transfer, matrix, nominal_range, is_10bit);
}

}  // namespace media
