#include "present/export/export_settings.h"

#include <cmath>
#include <limits>

namespace present {

std::uint64_t export_total_frames(double start, double end, double fps) {
  if (!std::isfinite(fps) || !(fps > 0)) return 0;
  const double length = std::max(end - start, 0.0);  // NaN gives 0
  const double frames = std::round(fps * length);
  if (!(frames > 0)) return 0;
  // 2^64 as a double: anything at or above it saturates.
  if (frames >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(frames);
}

}  // namespace present
