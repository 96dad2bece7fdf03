/*
 * Turns the raw environment text into a half-angle plus the log lines that report it, then
 * computes that once and caches it for the process.
 */
#include "datasource/sphere/half_angle.h"

#include <cstdlib>

#include <fmt/format.h>

#include "base/log.h"
#include "base/unicode_space.h"
#include "datasource/sphere/decimal_text.h"

namespace datasource {

HalfAngleSetting half_angle_setting(std::optional<std::string_view> raw) {
  HalfAngleSetting setting{90, "built-in placeholder", {}};
  if (raw) {
    const auto value = parse_decimal_text(base::trim_unicode_white_space(*raw));
    // Unparsable text, or a value outside 1..179, keeps the 90 degree placeholder and adds a
    // warning ahead of the summary line.
    if (value && *value >= 1 && *value <= 179) {
      setting.degrees = *value;
      setting.description = "override";
    } else {
      setting.log_lines.push_back(
          fmt::format("{}={} is not a half-angle in 1..=179 degrees — ignored", kHalfAngleVariable, *raw));
    }
  }
  setting.log_lines.push_back(fmt::format(
      "simple-record lens (Insta360 ONE X) rendering at half-angle {} deg ({}) — UNMEASURED, assumed equidistant; "
      "sweep with {}",
      setting.degrees, setting.description, kHalfAngleVariable));
  return setting;
}

double assumed_half_angle() {
  // A function-local static runs the lambda only on the first call, so later changes to the
  // variable go unseen.
  static const double degrees = [] {
    const char* raw = std::getenv(std::string(kHalfAngleVariable).c_str());
    const HalfAngleSetting setting =
        half_angle_setting(raw ? std::optional<std::string_view>(raw) : std::nullopt);
    for (const auto& line : setting.log_lines) base::log_line("360", line);
    return setting.degrees;
  }();
  return degrees;
}

}  // namespace datasource
