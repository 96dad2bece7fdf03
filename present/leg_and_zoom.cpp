#include "present/leg_and_zoom.h"

#include <cmath>

#include "present/clamp.h"

namespace present {

std::optional<std::uint64_t> leg_number_at(double t, double gun, std::optional<double> leg_value) {
  // Leg numbers past 2^63 are not leg numbers; the bound keeps the conversion defined.
  if (leg_value && std::isfinite(*leg_value) && *leg_value >= 1 && *leg_value == std::floor(*leg_value) &&
      *leg_value < 9223372036854775808.0) {
    return static_cast<std::uint64_t>(*leg_value);
  }
  if (gun - 300 <= t && t <= gun + 60) return 1;
  return std::nullopt;
}

double clamp_media_zoom(double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return 1;
  return clamp_between(factor, 1.0 / 64, 64.0);
}

}  // namespace present
