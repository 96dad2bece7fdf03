// Turning one channel value into the text number tiles, overlays and exports show.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/ascii_text.h"
#include "present/clamp.h"
#include "present/metric_format.h"

namespace present {
namespace {

constexpr std::string_view kMissing = "\u2014";
constexpr int64_t kTenthsPerDay = 864000;

double round_to(double v, int decimals) {
  double scale = std::pow(10.0, decimals);
  double r = std::round(v * scale) / scale;
  return std::isfinite(r) ? r : v;  // too large to carry that many decimals: already whole
}

double wrap_by_kind(double v, std::uint8_t angle_kind) {
  double r = v;
  switch (angle_kind) {
    case 1:
      r = std::fmod(v, 360.0);
      if (r < 0) r += 360.0;
      break;
    case 2:
      r = std::fmod(v + 180.0, 360.0);
      if (r < 0) r += 360.0;
      r -= 180.0;
      break;
    case 3:
      r = std::fmod(v, 180.0);
      if (r < 0) r += 180.0;
      break;
    default:
      break;
  }
  return r + 0.0;  // no negative zero
}

// Rounds to the nearest whole number as a signed 64-bit integer; NaN gives 0 and values
// outside the range saturate.
int64_t round_saturating(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

std::string duration_text(double v) {
  double h = std::round(v * 10) / 10;
  std::string_view sign = h < 0 ? "-" : "";
  double a = std::fabs(h);
  double minutes = std::floor(a / 60);
  double seconds = a - minutes * 60;
  return fmt::format("{}{:02.0f}:{:04.1f}", sign, minutes, seconds);
}

std::string time_of_day_text(double ms) {
  if (ms == 0) return std::string(kMissing);
  int64_t t = round_saturating(ms / 100) % kTenthsPerDay;
  if (t < 0) t += kTenthsPerDay;
  return fmt::format("{:02}:{:02}:{:02}.{}", t / 36000, (t / 600) % 60, (t / 10) % 60, t % 10);
}

}  // namespace

std::string format_number(double v, int decimals) {
  std::string fixed = fmt::format("{:.{}f}", v, std::max(decimals, 0));
  std::string_view rest = fixed;
  std::string_view sign;
  if (!rest.empty() && rest.front() == '-') {
    sign = "-";
    rest.remove_prefix(1);
  }
  std::size_t point = rest.find('.');
  std::string_view digits = rest.substr(0, point);
  std::string out(sign);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  if (point != std::string_view::npos) out.append(rest.substr(point));
  return out;
}

std::string format_metric_value(std::string_view name, std::uint8_t decimals, std::optional<double> value,
                                bool boat_length_mode, double boat_length) {
  if (!value || !std::isfinite(*value)) return std::string(kMissing);
  const MetricFormatSpec format = metric_format_spec(name);
  double v = *value;
  if (format.angle_kind != 0) v = wrap_by_kind(round_to(v, decimals), format.angle_kind);
  switch (format.time_kind) {
    case 1:
      return duration_text(v);
    case 2:
      return time_of_day_text(v);
    case 3:
      return fmt::format("{:.0f}%", v * 100);
    default:
      break;
  }
  if (boat_length_mode && format.boat_lengths == 1 && std::isfinite(boat_length) && boat_length > 0) {
    return format_number(v / boat_length, decimals) + " BL";
  }
  return format_number(v, decimals);
}

int nice_axis_step(const std::vector<float>& values) {
  std::vector<double> finite;
  for (float f : values) {
    if (std::isfinite(f)) finite.push_back(f);
  }
  std::sort(finite.begin(), finite.end());
  double smallest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < finite.size(); ++i) {
    double d = finite[i] - finite[i - 1];
    if (d > 0) smallest = std::min(smallest, d);
  }
  if (!std::isfinite(smallest)) return 0;
  double decimals = std::ceil(std::log10(1 / smallest) - 0.0001);
  return static_cast<int>(clamp_between(decimals, 0.0, 4.0));
}

std::uint8_t label_decimals_for(std::string_view name, std::uint8_t decimals) {
  if (base::ascii_equal_ignore_case(name, "aws") || base::ascii_equal_ignore_case(name, "tws")) return decimals;
  return decimals == 255 ? decimals : static_cast<std::uint8_t>(decimals + 1);
}

}  // namespace present
