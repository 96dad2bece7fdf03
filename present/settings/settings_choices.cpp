/*
 * Maps the settings window's sampling enum to and from ValueSampling, and turns colour text and
 * swatch colours into what the window draws. sampling_mode reduces the mode variant to the enum.
 * sampling_after_click relies on it to tell whether a click changes anything, and
 * damping_field_value supplies the damping input's number. parse_colour_text reads hexadecimal
 * pairs through hex_pair and hex_digit into pack_rgb. swatch_marker_colour picks a contrasting
 * marker from a colour's luma.
 */
#include "present/settings/settings_choices.h"

namespace present {

// One entry per SamplingMode, in the enum's order, each pairing a label with the mode it selects
// and its explanation text.
const std::array<SamplingChoice, 3> kSamplingChoices = {{
    {"Interpolated", SamplingMode::Interpolated,
     "Between the samples either side of the playhead. Smooth while scrubbing, and blank where the log has no "
     "data — which is what an empty readout means."},
    {"Damped", SamplingMode::Damped,
     "A moving average over the seconds before the playhead. Takes the jitter off a fast-sampled metric; lags a "
     "real change by about half the window."},
    {"Last value", SamplingMode::Last,
     "The last sample recorded at or before the playhead, held until the next one. Never invents a number, and "
     "keeps showing the final reading after the log ends."},
}};

// Only Damped and Last are tested, so the remaining alternative, Interpolated, falls through to
// the last return.
SamplingMode sampling_mode(const ValueSampling& sampling) {
  if (std::holds_alternative<ValueSampling::Damped>(sampling.mode)) return SamplingMode::Damped;
  if (std::holds_alternative<ValueSampling::Last>(sampling.mode)) return SamplingMode::Last;
  return SamplingMode::Interpolated;
}

// A click on Damped while already damped returns none, so the current window is kept. Switching to
// Damped from another mode always starts at the default window rather than any earlier one.
std::optional<ValueSampling> sampling_after_click(const ValueSampling& current, SamplingMode chosen) {
  if (sampling_mode(current) == chosen) return std::nullopt;
  switch (chosen) {
    case SamplingMode::Interpolated:
      return ValueSampling::interpolated();
    case SamplingMode::Damped:
      return ValueSampling::damped(kDefaultDampingWindow);
    case SamplingMode::Last:
      return ValueSampling::last();
  }
  // Reached only when `chosen` holds a value outside the three enumerators.
  return std::nullopt;
}

// The window is returned as stored, not sanitized: damped(2.5) gives 2.5, while interpolated or
// last gives 3.
double damping_field_value(const ValueSampling& current) {
  if (const auto* damped = std::get_if<ValueSampling::Damped>(&current.mode)) return damped->secs;
  return kDefaultDampingWindow;
}

namespace {

// -1 marks a non-hexadecimal character so that hex_pair can reject the whole pair.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Both `at` and `at + 1` must lie inside the text. For "1F" at 0 this gives 1 * 16 + 15 = 31; for
// "abc" at 2 it gives 0, since 3 >= 3.
std::uint8_t hex_pair(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return 0;
  const int high = hex_digit(text[at]);
  const int low = hex_digit(text[at + 1]);
  if (high < 0 || low < 0) return 0;
  return static_cast<std::uint8_t>(high * 16 + low);
}

}  // namespace

// Any number of leading '#' are stripped and characters past the sixth are ignored. "##0a0b0c"
// gives 10, 11, 12; "abc" gives red 171 and green and blue 0.
Rgb parse_colour_text(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return pack_rgb(hex_pair(text, 0), hex_pair(text, 2), hex_pair(text, 4));
}

// Uses the BT.601 luma weights. Yellow (255, 255, 0) has luma of about 226, so it gets the black
// marker; blue (0, 0, 255) has about 29, so it gets the white one.
Rgba8 swatch_marker_colour(Rgb colour) {
  const double luma = 0.299 * red_of(colour) + 0.587 * green_of(colour) + 0.114 * blue_of(colour);
  if (luma > 140) return {0, 0, 0, 190};
  return {255, 255, 255, 210};
}

}  // namespace present
