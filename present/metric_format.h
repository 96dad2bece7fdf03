#pragma once
// How values of a channel are shown, looked up by channel name.

#include <cstdint>
#include <string_view>

namespace present {

struct MetricFormatSpec {
  std::uint8_t editor_hidden = 0;     // 1: not offered in the metrics editor's channel list
  std::uint8_t boat_lengths = 0;      // 1: a distance that may be shown in boat lengths
  std::uint8_t angle_kind = 0;        // 0 none, 1 direction [0, 360), 2 signed [-180, 180), 3 half turn [0, 180)
  std::uint8_t time_kind = 0;         // 0 none, 1 duration, 2 time of day from ms, 3 fraction as percent
  std::uint8_t default_decimals = 1;  // decimals of a new metric made for the channel

  bool operator==(const MetricFormatSpec&) const = default;
};

// The spec of a channel name: the table row that matches under ASCII case folding; else a
// half-turn angle for names ending in "_Twist" that contain "Stripe" (both exact); else the
// default (no flags, one decimal).
MetricFormatSpec metric_format_spec(std::string_view name);

}  // namespace present
