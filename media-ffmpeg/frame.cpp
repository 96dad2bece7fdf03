/*
 * Out-of-line parts of the frame types: the conversion from seconds to 100 ns ticks, and the text
 * forms used in debug logs.
 */
#include "media-ffmpeg/frame.h"

#include <fmt/format.h>

#include <cmath>

namespace media {

// For example, 1.5 s gives 15,000,000 and infinities clamp. The bounds are doubles because
// INT64_MAX rounds up to 2^63, so the >= test catches exactly the values that would overflow the
// cast.
int64_t seconds_to_ticks(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double ticks = std::round(seconds * double(kTicksPerSecond));
  if (ticks >= 9223372036854775807.0) return INT64_MAX;
  if (ticks <= -9223372036854775808.0) return INT64_MIN;
  return int64_t(ticks);
}

std::string PixelFormat::debug_text() const {
  switch (kind) {
    case PixelFormatKind::Nv12: return "Nv12";
    case PixelFormatKind::Nv12FullRange: return "Nv12FullRange";
    case PixelFormatKind::P010: return "P010";
    case PixelFormatKind::StillYCbCr8: return "StillYCbCr8";
    case PixelFormatKind::Other: break;
  }
  // Other, and any kind value outside the enumeration, print as Other with the stored code.
  return fmt::format("Other({})", other_code);
}

std::string MfColorInfo::debug_text() const {
  return fmt::format("MfColorInfo {{ primaries: {}, transfer: {}, matrix: {}, nominal_range: {}, is_10bit: {} }}",
                     primaries, transfer, matrix, nominal_range, is_10bit);
}

}  // namespace media
