/*
 * Maps a metric or channel name to its MetricFormatSpec through a fixed table compared under ASCII
 * case folding. A rule for stripe twist names follows, and anything else gets the default spec.
 * Metric::for_channel reads its default_decimals from the result.
 */
#include "present/metric_format.h"

#include <array>

#include "base/ascii_text.h"

namespace present {
namespace {

struct FormatRow {
  std::string_view name;
  MetricFormatSpec format;
};

// Each helper fills the spec's fields by position with fixed values; only some let the row choose
// the last one.
constexpr MetricFormatSpec direction(std::uint8_t decimals) { return {0, 0, 1, 0, decimals}; }
constexpr MetricFormatSpec signed_angle() { return {0, 0, 2, 0, 1}; }
constexpr MetricFormatSpec hidden(std::uint8_t decimals) { return {1, 0, 0, 0, decimals}; }
constexpr MetricFormatSpec plain(std::uint8_t decimals) { return {0, 0, 0, 0, decimals}; }
constexpr MetricFormatSpec distance() { return {0, 1, 0, 0, 1}; }
constexpr MetricFormatSpec timed(std::uint8_t kind, std::uint8_t decimals) { return {0, 0, 0, kind, decimals}; }

// Rows are scanned in order, and the first whose name folds equal to the query is returned.
constexpr std::array<FormatRow, 36> kMetricFormats{{
    {"Heading", direction(0)},
    {"COG", direction(0)},
    {"TWD", direction(0)},
    {"CurrentDirection", direction(1)},
    {"TWA", signed_angle()},
    {"TWA_Abs", signed_angle()},
    {"AWA", signed_angle()},
    {"AWA_Abs", signed_angle()},
    {"ManeuverLossCOG", hidden(0)},
    {"ManeuverLossVMG", hidden(0)},
    {"Lat", hidden(6)},
    {"Lon", hidden(6)},
    {"LatBow", hidden(6)},
    {"LonBow", hidden(6)},
    {"LatCenter", hidden(6)},
    {"LonCenter", hidden(6)},
    {"LatStern", hidden(6)},
    {"LonStern", hidden(6)},
    {"Stbdlat", hidden(6)},
    {"Stbdlon", hidden(6)},
    {"Portlat", hidden(6)},
    {"Portlon", hidden(6)},
    {"Leg", plain(0)},
    {"Rank", plain(0)},
    {"DistanceToLine", distance()},
    {"BelowLine", distance()},
    {"BelowLineCalc", distance()},
    {"TimeToLine", timed(1, 1)},
    {"TimeToBurn", timed(1, 1)},
    {"TimeToGun", timed(1, 1)},
    {"TimeToGunCalc", timed(1, 1)},
    {"TimeToLayline_Port", timed(1, 1)},
    {"TimeToLayline_Stbd", timed(1, 1)},
    {"TimeUTC", timed(2, 1)},
    {"TimeLocal", timed(2, 1)},
    {"ConfidenceRelative", timed(3, 0)},
}};

}  // namespace

MetricFormatSpec metric_format_spec(std::string_view name) {
  for (const FormatRow& row : kMetricFormats) {
    if (base::ascii_equal_ignore_case(row.name, name)) return row.format;
  }
  // Unlike the table, the suffix and "Stripe" tests are case-sensitive and run only when no row
  // matched. Example: "Stripe2_Twist" gets this spec, while "stripe2_twist" gets the default.
  constexpr std::string_view kTwistSuffix = "_Twist";
  if (name.ends_with(kTwistSuffix) && name.find("Stripe") != std::string_view::npos) {
    return MetricFormatSpec{0, 0, 3, 0, 1};
  }
  return MetricFormatSpec{};
}

}  // namespace present
