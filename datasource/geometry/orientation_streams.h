#pragma once
// The orientation data a video file carries: gravity directions and orientation quaternions over
// media time, from GoPro telemetry or from the IMU record of an Insta360 trailer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/geometry/body_axes.h"

namespace datasource {

enum class GravitySource : std::uint8_t { GoproGpmf, Insta360Trailer };

// "gopro-gpmf" or "insta360-trailer".
std::string_view gravity_source_name(GravitySource source);

struct GravitySample {
  double time = 0;  // media seconds
  Vec3f vector;     // unit length, in the camera's sensor axes

  // The direction of (x, y, z) in single precision, or nothing when its length is not finite or
  // is at most 1e-9.
  static std::optional<Vec3f> from_vector(double x, double y, double z);
};

struct QuaternionSample {
  double time = 0;  // media seconds
  float w = 0, x = 0, y = 0, z = 0;  // in stream order, divided by the stream's scale, not normalised
};

struct OrientationStreams {
  std::vector<GravitySample> gravity;  // sorted by time
  std::vector<QuaternionSample> cori;  // sorted by time
  // Among "GRAV", "CORI", "IORI", in that order: those that occurred without yielding a sample.
  std::vector<std::string> empty_streams;
  std::vector<QuaternionSample> iori;  // sorted by time
  std::optional<std::string> device_name;
  double sample_rate = 0;   // samples per second of the source stream
  std::uint64_t stride = 1;  // raw readings averaged into one gravity sample
  GravitySource source = GravitySource::GoproGpmf;
  bool from_accelerometer = false;
};

}  // namespace datasource
