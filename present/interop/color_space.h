#pragma once
// How a frame's Y'CbCr planes turn into RGB: range, bit depth, matrix, primaries and transfer,
// and the packed code the compositor shader branches on.

#include <cstdint>
#include <string>

namespace present {

enum class ColorMatrix : std::uint8_t { Bt709 = 0, Bt601 = 1, Bt2020 = 2 };
enum class ColorPrimaries : std::uint8_t { Bt709 = 0, Bt601 = 1, Bt2020 = 2 };
enum class ColorTransfer : std::uint8_t { Bt709 = 0, Bt2020 = 1, Pq = 2, Hlg = 3, Srgb = 4, Linear = 5 };

struct ColorSpace {
  std::uint8_t full_range = 0;  // 1: luma 0-255; 0: video range, luma 16-235
  std::uint8_t is_10bit = 0;    // 1: P010 planes
  ColorMatrix matrix = ColorMatrix::Bt709;
  ColorPrimaries primaries = ColorPrimaries::Bt709;
  ColorTransfer transfer = ColorTransfer::Bt709;

  bool operator==(const ColorSpace&) const = default;
};

// The colour description every photo carries: full range, 8-bit, BT.709 matrix and primaries,
// sRGB transfer.
inline constexpr ColorSpace kStillColorSpace{1, 0, ColorMatrix::Bt709, ColorPrimaries::Bt709, ColorTransfer::Srgb};

// The shader's view of a colour space: bit 0 full range, bits 1-3 the matrix, bits 4-5 the
// transfer class (1 HLG, 2 PQ, 0 every other transfer), bit 6 ten-bit. Primaries are not part
// of it. A video-range 8-bit BT.709 SDR frame is 0, a photo 1.
std::uint32_t color_id(const ColorSpace& space);

// "matrix=709 primaries=709 transfer=sRGB range=full depth=8 (color_id=1)", for log lines.
std::string color_space_text(const ColorSpace& space);

}  // namespace present
