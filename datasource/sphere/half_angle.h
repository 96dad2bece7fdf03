#pragma once
// The half-angle at which lenses without a measured law (the Insta360 ONE X's six-value records)
// are drawn, assumed equidistant. It can be overridden from the environment to sweep for the
// right value; it is read once per process.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datasource {

inline constexpr std::string_view kHalfAngleVariable = "TAVIO_RS_ONEX_HALF_ANGLE_DEG";

struct HalfAngleSetting {
  double degrees = 90;
  std::string_view description;         // "override" or "built-in placeholder"
  std::vector<std::string> log_lines;   // without the "[360] " tag, in the order they are written
};

// The setting for the variable's raw value (none when unset).
HalfAngleSetting half_angle_setting(std::optional<std::string_view> raw);

// The process's setting: read from the environment and logged on first use.
double assumed_half_angle();

}  // namespace datasource
