/*
 * Raises a dark boat colour to a luma of 90 by moving every component towards white with one
 * shared factor; colours already at 90 or above pass through unchanged.
 */
#include "present/overlay/lift_dark_colour.h"

#include <cmath>

#include "present/clamp.h"

namespace present {
namespace {

constexpr float kMinLuma = 90.0f;

std::uint8_t lift(std::uint8_t c, float k) {
  const float v = std::round((255.0f - c) * k + c);
  return static_cast<std::uint8_t>(clamp_between(v, 0.0f, 255.0f));
}

}  // namespace

Rgb lift_dark_colour(Rgb colour) {
  const std::uint8_t r = red_of(colour), g = green_of(colour), b = blue_of(colour);
  const float luma = 0.299f * r + 0.587f * g + 0.114f * b;
  if (luma >= kMinLuma) return colour;
  // Example: black has luma 0, k = 90 / 255, and each component becomes round(255 k) = 90, giving
  // (90, 90, 90).
  const float k = clamp_between((kMinLuma - luma) / (255.0f - luma), 0.0f, 1.0f);
  return pack_rgb(lift(r, k), lift(g, k), lift(b, k));
}

}  // namespace present
