#pragma once
// How a channel's values wrap when they are angles, and the mean of a run of samples from their
// sums: plain numbers average arithmetically, angles along the circle.

#include <cstddef>
#include <optional>
#include <string_view>

namespace present {

enum class AngleKind {
  Linear,       // plain numbers
  Direction,    // compass directions, [0, 360)
  SignedAngle,  // port and starboard angles, [-180, 180)
};

inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;

AngleKind angle_kind_of_channel(std::string_view name);
double wrap_angle(double degrees, AngleKind kind);

// The mean of `count` samples: `a` is the sum of the values (plain numbers) or of their sines
// (angles), `b` the sum of the cosines. None when there are no samples.
std::optional<double> mean_from_sums(double a, double b, std::size_t count, AngleKind kind);

}  // namespace present
