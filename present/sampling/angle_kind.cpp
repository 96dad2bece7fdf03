/*
 * Classifies channels by an exact, case-insensitive match against two name lists, wraps angles
 * into their kind's range, and turns sums into means. A name in neither list is linear.
 */
#include "present/sampling/angle_kind.h"

#include <array>
#include <cmath>

#include "base/ascii_text.h"

namespace present {

AngleKind angle_kind_of_channel(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kDirections{
      "cog", "twd", "heading", "cog_mag", "cog_true", "headingmag", "heading_mag", "heading_true", "CurrentDirection"};
  static constexpr std::array<std::string_view, 6> kSigned{"twa", "awa", "heel", "trim", "trimtab", "rudder"};
  for (std::string_view d : kDirections) {
    if (base::ascii_equal_ignore_case(d, name)) return AngleKind::Direction;
  }
  for (std::string_view s : kSigned) {
    if (base::ascii_equal_ignore_case(s, name)) return AngleKind::SignedAngle;
  }
  return AngleKind::Linear;
}

double wrap_angle(double a, AngleKind kind) {
  switch (kind) {
    case AngleKind::Direction: {
      double r = std::fmod(a, 360.0);
      // fmod keeps the sign of its first argument, so -30 stays -30 and is then moved to 330.
      return r < 0 ? r + 360.0 : r;
    }
    case AngleKind::SignedAngle: {
      double r = std::fmod(a + 180.0, 360.0);
      if (r < 0) r += 360.0;
      // Shifting by 180 first maps 190 to 10 and then to -170; an input of 180 becomes -180.
      return r - 180.0;
    }
    case AngleKind::Linear:
      break;
  }
  return a;
}

std::optional<double> mean_from_sums(double a, double b, std::size_t count, AngleKind kind) {
  if (count == 0) return std::nullopt;
  if (kind == AngleKind::Linear) return a / static_cast<double>(count);
  // atan2 of the sine and cosine sums gives the direction of the summed unit vectors; count here
  // only guards against no samples.
  return wrap_angle(std::atan2(a, b) * kRadToDeg, kind);
}

}  // namespace present
