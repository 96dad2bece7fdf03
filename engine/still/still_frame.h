#pragma once
// A decoded photo as the compositor takes it: an 8-bit Y plane and an interleaved CbCr
// plane (BT.709, full range), and the steps that make it from upright RGB.

#include "engine/frame.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

struct StillFrame final : FrameStorage {
  std::vector<std::uint8_t> y;     // width × height, rows top first, no padding
  std::vector<std::uint8_t> cbcr;  // chroma_width × chroma_height Cb, Cr pairs
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t chroma_width = 0;
  std::uint32_t chroma_height = 0;
  // The upright picture's size in its file when it was decoded at a reduced scale; 0 × 0 when
  // width × height is that size.
  std::uint32_t full_width = 0;
  std::uint32_t full_height = 0;

  std::string_view type_name() const override { return "still-ycbcr8"; }
};

// Tightly packed R, G, B bytes, rows top first.
struct RgbImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Turns the stored picture upright by its EXIF orientation (2 to 8; none or 1 leaves it).
RgbImage apply_exif_orientation(RgbImage image, std::optional<int> orientation);

// BT.709 full-range Y and CbCr in 14-bit fixed point; with `subsample` each chroma sample
// is the mean of its 2 × 2 block (blocks cut by the right or bottom edge average fewer).
StillFrame rgb8_to_ycbcr(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, bool subsample);

}  // namespace engine
