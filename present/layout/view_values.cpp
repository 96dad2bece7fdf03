#include "present/layout/view_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace present {
namespace {

constexpr double kLongestWindowSecs = 86400.0;

double sanitized_side(double x) {
  if (!std::isfinite(x) || !(x > 0.0)) return 0.0;
  return std::round(std::min(x, kLongestWindowSecs));
}

// Rounds half away from zero into an unsigned count, saturating; NaN and negatives give 0.
std::uint64_t round_to_count(double x) {
  double r = std::round(std::max(x, 0.0));
  if (!(r > 0.0)) return 0;
  if (r >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(r);
}

}  // namespace

void View360::orbit(float dx, float dy) {
  // A step that would leave a non-number behind (an infinite or NaN step) changes nothing:
  // the view is stored and must stay a finite angle.
  float turned = std::fmod(yaw + dx, 360.0f);
  if (turned < 0.0f) turned += 360.0f;
  // A tiny negative remainder rounds up to 360 itself once 360 is added.
  if (turned >= 360.0f) turned = 0.0f;
  if (std::isfinite(turned)) yaw = turned;
  float tilted = std::clamp(pitch + dy, -90.0f, 90.0f);
  if (!std::isnan(tilted)) pitch = tilted;
}

void View360::zoom(float factor) {
  float zoomed = std::clamp(fov * factor, 30.0f, 120.0f);
  if (!std::isnan(zoomed)) fov = zoomed;
}

TimeWindow TimeWindow::sanitized(double before, double after) {
  TimeWindow w{sanitized_side(before), sanitized_side(after)};
  if (w.before_secs == 0.0 && w.after_secs == 0.0) w.before_secs = 1.0;
  return w;
}

bool time_window_accepts_side(double before, double after, WindowSide side, double value) {
  TimeWindow w{before, after};
  (side == WindowSide::Before ? w.before_secs : w.after_secs) = value;
  return TimeWindow::sanitized(w.before_secs, w.after_secs) == w;
}

std::string format_window_length(double seconds) {
  std::uint64_t n = round_to_count(seconds);
  if (n == 0) return "0";
  if (n < 120) return fmt::format("{}s", n);
  if (n % 60 == 0) return fmt::format("{}m", n / 60);
  return fmt::format("{}m{}s", n / 60, n % 60);
}

}  // namespace present
