/*
 * Keeps a damped window length within bounds.
 */
#include "present/app_settings.h"

#include <algorithm>
#include <cmath>

namespace present {

ValueSampling ValueSampling::sanitized(const ValueSampling& sampling) {
  const auto* damped = std::get_if<Damped>(&sampling.value);
  if (!damped) return sampling;
  // NaN, infinite, zero and negative lengths fall back to 3 s; any other value is clamped, so 0.05
  // becomes 0.1.
  if (!std::isfinite(damped->secs) || !(damped->secs > 0.0)) return ValueSampling::damped(3.0);
  return ValueSampling::damped(std::clamp(damped->secs, 0.1, 3600.0));
}

}  // namespace present
