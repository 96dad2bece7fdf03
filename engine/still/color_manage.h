#pragma once
// Brings decoded pixels to sRGB RGB8: through the picture's embedded ICC profile when it has
// a usable one, else by the plain conversion of its channel layout.

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

enum class PixelLayout {
  Gray8,
  Rgb8,
  CmykInverted8,  // as Adobe writes CMYK JPEGs: each ink stored as 255 − amount
};

// RGB input without a usable profile is handed back as it is, without a copy.
std::vector<std::uint8_t> to_srgb_rgb8(std::vector<std::uint8_t> pixels, PixelLayout layout,
                                       std::span<const std::uint8_t> icc_profile);

}  // namespace engine
