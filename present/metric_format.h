#pragma once
// How values of a channel are shown, looked up by channel name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace present {

struct MetricFormatSpec {
  std::uint8_t editor_hidden = 0;     // 1: not offered in the metrics editor's channel list
  std::uint8_t boat_lengths = 0;      // 1: a distance that may be shown in boat lengths
  std::uint8_t angle_kind = 0;        // 0 none, 1 direction [0, 360), 2 signed [-180, 180), 3 half turn [0, 180)
  std::uint8_t time_kind = 0;         // 0 none, 1 duration, 2 time of day from ms, 3 fraction as percent
  std::uint8_t default_decimals = 1;  // decimals of a new metric made for the channel

  bool operator==(const MetricFormatSpec&) const = default;
};

// The format of a channel name: the table row that matches under ASCII case folding; else a
// half-turn angle for names ending in "_Twist" that contain "Stripe" (both exact); else the
// default (no flags, one decimal).
MetricFormatSpec metric_format_spec(std::string_view name);

// The text shown for a value of the channel `name`: "—" without a finite value; otherwise an
// angle wrapped after rounding, a duration ("-01:15.3"), a time of day from milliseconds
// ("12:34:56.8"), a percentage, a distance in boat lengths ("2.5 BL") when `boat_length_mode`
// is on and the length is positive, else a plain number with thousands separators.
std::string format_metric_value(std::string_view name, std::uint8_t decimals, std::optional<double> value,
                                bool boat_length_mode, double boat_length);

// Fixed-point with `decimals` digits and "," between groups of three integer digits.
std::string format_number(double v, int decimals);

// Decimals (0 to 4) that tell apart the closest two distinct finite values.
int nice_axis_step(const std::vector<float>& values);

// Decimals of a chart's value labels: one more than the metric's, except for wind speeds.
std::uint8_t label_decimals_for(std::string_view name, std::uint8_t decimals);

}  // namespace present
