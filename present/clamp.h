#pragma once
// One clamp for every bounded number of the presentation model. Bounds that cross (a data
// span shorter than a minimum, a track narrower than its smallest row) are a normal input
// here, not a precondition: the lower bound wins, and NaN passes through unchanged.

#include <cmath>

namespace present {

template <class T>
constexpr T clamp_between(T v, T lo, T hi) {
  if (v != v) return v;  // NaN stays NaN
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

// The largest finite 64-bit float: the mark of a media range whose length is unknown.
inline constexpr double kUnknownEnd = 1.7976931348623157e308;

// Finite and not the unknown-length mark.
inline bool is_known_time(double t) { return std::isfinite(t) && std::fabs(t) < kUnknownEnd; }

}  // namespace present
