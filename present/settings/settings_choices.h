#pragma once
// The choices of the settings window: the value-sampling modes with their texts, what a click
// on one asks for, the boat-colour presets and the marker drawn over a colour swatch.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "present/boat_colours.h"
#include "present/sampling/value_sampling.h"

namespace present {

enum class SamplingMode { Interpolated, Damped, Last };

struct SamplingChoice {
  std::string_view label;
  SamplingMode mode;
  std::string_view explanation;
};

extern const std::array<SamplingChoice, 3> kSamplingChoices;

SamplingMode sampling_mode(const ValueSampling& sampling);

// The sampling a click on `chosen` asks for: none when it is the current mode; a damped one
// with the default 3 s window.
std::optional<ValueSampling> sampling_after_click(const ValueSampling& current, SamplingMode chosen);

// The damping field's value: the current window while damped, else the default.
double damping_field_value(const ValueSampling& current);

inline constexpr std::array<std::string_view, 3> kBoatSlotLabels = {"Primary boat", "Second boat", "Third boat"};
inline constexpr std::array<std::string_view, 7> kPresetColourTexts = {"#f2f518", "#3cf518", "#ff0000", "#18f5f5",
                                                                       "#38b6ff", "#f518f5", "#ffa900"};

// Leading "#" skipped, then three pairs of hexadecimal digits (either case); a pair that is
// missing or not hexadecimal reads as 0.
Rgb parse_colour_text(std::string_view text);

struct Rgba8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  bool operator==(const Rgba8&) const = default;
};

// The triangle over a swatch: black at alpha 190 over a light colour (luma above 140), else
// white at alpha 210.
Rgba8 swatch_marker_colour(Rgb colour);

}  // namespace present
