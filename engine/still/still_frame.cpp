/*
 * Converts decoded RGB into the compositor's photo frame in two stages. apply_exif_orientation
 * makes the RGB upright by copying each output pixel from its mirrored or rotated source position.
 * rgb8_to_ycbcr then computes one luma byte per pixel and one Cb, Cr pair per chroma sample. Only
 * RGB can be reoriented here, so orientation comes first, and the chroma grid is laid over the
 * upright size.
 */
#include "engine/still/still_frame.h"

#include <algorithm>

namespace engine {

RgbImage apply_exif_orientation(RgbImage image, std::optional<int> orientation) {
  // A missing value counts as 1, and anything outside 2 to 8, such as 9, returns the image as it
  // came.
  const int o = orientation.value_or(1);
  if (o < 2 || o > 8) return image;
  const std::size_t w = image.width, h = image.height;
  // Orientations 5 to 8 transpose the picture, so width and height trade places; the pixel count,
  // and so the buffer size, stays w × h.
  const bool swap = o >= 5;
  RgbImage out;
  out.width = swap ? image.height : image.width;
  out.height = swap ? image.width : image.height;
  out.pixels.resize(w * h * 3);
  const std::size_t ow = out.width, oh = out.height;
  for (std::size_t y = 0; y < oh; ++y) {
    std::uint8_t* dst = out.pixels.data() + y * ow * 3;
    for (std::size_t x = 0; x < ow; ++x, dst += 3) {
      std::size_t sx = 0, sy = 0;
      // Each case names the source pixel the output pixel reads. For orientation 6 on 64 × 32, the
      // output is 32 × 64, and output (0, 0) reads source (0, 31), the bottom-left pixel, so the
      // picture turns a quarter clockwise.
      switch (o) {
        case 2: sx = w - 1 - x; sy = y; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sx = x; sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        default: sx = w - 1 - y; sy = x; break;  // 8
      }
      const std::uint8_t* src = image.pixels.data() + (sy * w + sx) * 3;
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
  return out;
}

namespace {

// `>>` on a negative int is an arithmetic shift (toward minus infinity) since C++20.
std::uint8_t chroma(int numerator) { return static_cast<std::uint8_t>(std::clamp(numerator >> 14, -128, 127) + 128); }

}  // namespace

StillFrame rgb8_to_ycbcr(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, bool subsample) {
  StillFrame f;
  f.width = width;
  f.height = height;
  // Computed in size_t so that width × height cannot wrap in 32 bits.
  const std::size_t count = std::size_t{width} * height;
  f.y.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    // The weights sum to 16384, so grey v maps back to v; red (255, 0, 0) gives (3483 × 255 +
    // 8192) >> 14 = 54.
    f.y[i] = static_cast<std::uint8_t>((3483 * r + 11718 * g + 1183 * b + 8192) >> 14);
  }
  const std::uint32_t step = subsample ? 2 : 1;
  // The chroma grid is rounded up: a 3 × 3 picture gets 2 × 2 chroma, whose last column and row
  // each cover a single pixel column or row.
  f.chroma_width = subsample ? (width + 1) / 2 : width;
  f.chroma_height = subsample ? (height + 1) / 2 : height;
  f.cbcr.resize(std::size_t{f.chroma_width} * f.chroma_height * 2);
  for (std::uint32_t j = 0; j < f.chroma_height; ++j) {
    for (std::uint32_t i = 0; i < f.chroma_width; ++i) {
      int sr = 0, sg = 0, sb = 0, n = 0;
      // min() clips blocks at the right and bottom edges, and n counts only the pixels summed; n
      // is at least 1, since each block starts inside the picture.
      for (std::uint32_t y = j * step; y < std::min(j * step + step, height); ++y) {
        for (std::uint32_t x = i * step; x < std::min(i * step + step, width); ++x) {
          const std::uint8_t* p = rgb + (std::size_t{y} * width + x) * 3;
          sr += p[0];
          sg += p[1];
          sb += p[2];
          ++n;
        }
      }
      // Integer division truncates the mean: 255, 255, 0, 0 average to 127.
      const int r = sr / n, g = sg / n, b = sb / n;
      std::uint8_t* out = f.cbcr.data() + 2 * (std::size_t{f.chroma_width} * j + i);
      // Each row of weights sums to zero, so grey gives 8192, which shifts to 0 and stores 128.
      // Red gives Cb (−1878 × 255 + 8192) >> 14 = −29, stored as 99, and Cr 128, clamped to 127
      // and stored as 255.
      out[0] = chroma(8192 * b - 6314 * g - 1878 * r + 8192);
      out[1] = chroma(8192 * r - 7442 * g - 750 * b + 8192);
    }
  }
  return f;
}

}  // namespace engine
