#pragma once
// Track colours: RGB packed in a 32-bit word (red in the lowest byte, then green, then blue),
// colour ramps through hue, saturation and lightness, and the ramps the map tracks use.

#include <cstdint>
#include <span>

#include "present/boat_colours.h"

namespace present {

// The boats' own colour word: `pack_rgb` packs both.
using PackedColour = Rgb;
constexpr std::uint8_t colour_red(PackedColour c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t colour_green(PackedColour c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t colour_blue(PackedColour c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

// The colour of a missing value.
inline constexpr PackedColour MISSING_VALUE_GREY = pack_rgb(221, 221, 221);

// A NaN hue or saturation takes the neighbouring stop's.
struct ColourStop {
  double value;
  double hue;  // degrees
  double saturation;
  double lightness;
};

// Stops in ascending value order, at least one.
struct ColourRamp {
  static PackedColour colour_at(std::span<const ColourStop> stops, double value);
};

PackedColour hsl_to_rgb(double hue, double saturation, double lightness);

// Degrees of wind shift: reds for one side, greens for the other, grey at none.
extern const ColourStop WIND_SHIFT_RAMP[7];
// Percent of target speed: dark red through red, orange, yellow and green to black.
extern const ColourStop TARGET_PERCENT_RAMP[7];

}  // namespace present
