/*
 * Names the gravity sources and turns raw gravity readings into unit directions stored in single
 * precision.
 */
#include "datasource/geometry/orientation_streams.h"

#include <cmath>

namespace datasource {

std::string_view gravity_source_name(GravitySource source) {
  // Any value other than Insta360Trailer is named "gopro-gpmf".
  return source == GravitySource::Insta360Trailer ? "insta360-trailer" : "gopro-gpmf";
}

std::optional<Vec3f> GravitySample::from_vector(double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  // Infinite or NaN lengths and near-zero readings give nothing. Division happens in double before
  // narrowing to float.
  if (!std::isfinite(n) || !(n > 1e-9)) return std::nullopt;
  return Vec3f{static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
}

}  // namespace datasource
