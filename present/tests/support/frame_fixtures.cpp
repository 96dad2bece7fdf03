/*
 * Builds synthetic decoded frames for tests by sampling a Pattern at texel centres.
 * make_video_frame fills NV12 or P010 planes with optional row padding, and make_still_frame fills
 * 8-bit photo planes. put writes every sample and clamps each value to 0..1.
 */
#include "present/tests/support/frame_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace present::testing {
namespace {

constexpr double kTwoPi = 6.28318530717958647692;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Writes one sample of `bytes` bytes: 8-bit codes, or 10-bit codes in the top bits of 16.
void put(std::uint8_t* at, double value, int bytes) {
  if (bytes == 2) {
    // The 10-bit code is shifted into the top bits: 1.0 gives 1023 << 6 = 65472, written in host
    // byte order.
    const auto code = static_cast<std::uint16_t>(std::lround(clamp01(value) * 1023) << 6);
    std::memcpy(at, &code, 2);
  } else {
    *at = static_cast<std::uint8_t>(std::lround(clamp01(value) * 255));
  }
}

}  // namespace

Pattern smooth_pattern(int seed) {
  const double phase = seed * 1.3;
  return [phase](double u, double v) -> std::array<double, 3> {
    // Y stays in 0.15..0.85 and Cb, Cr in 0.2..0.8, so no sample reaches the clamps; the seed only
    // shifts phases.
    return {0.15 + 0.7 * (0.5 + 0.5 * std::sin(kTwoPi * (0.9 * u + 0.4 * v) + phase)),
            0.5 + 0.3 * std::sin(kTwoPi * (0.6 * u - 0.3 * v) + 2 * phase),
            0.5 + 0.3 * std::cos(kTwoPi * (0.2 * u + 0.7 * v) + 3 * phase)};
  };
}

Pattern flat_pattern(double y, double cb, double cr) {
  return [=](double, double) -> std::array<double, 3> { return {y, cb, cr}; };
}

std::shared_ptr<media::MfCpuFrame> make_video_frame(std::uint32_t width, std::uint32_t height,
                                                    media::MfColorInfo color, const Pattern& pattern,
                                                    std::uint32_t padding) {
  auto frame = std::make_shared<media::MfCpuFrame>();
  const int bytes = color.is_10bit ? 2 : 1;
  const std::uint32_t chroma_w = (width + 1) / 2;
  const std::uint32_t chroma_h = (height + 1) / 2;
  // Eight-bit frames are full-range NV12 only when nominal_range is 1.
  frame->format = color.is_10bit ? media::PixelFormat::P010
                                 : (color.nominal_range == 1 ? media::PixelFormat::Nv12FullRange
                                                              : media::PixelFormat::Nv12);
  frame->color = color;
  frame->width = width;
  frame->height = height;
  // The padding is added after each row's samples, and it stays zero because of the memsets below.
  frame->y_stride = std::uint64_t{width} * bytes + padding;
  frame->cbcr_stride = std::uint64_t{chroma_w} * 2 * bytes + padding;
  frame->y = media::FrameBytes(frame->y_stride * height);
  frame->cbcr = media::FrameBytes(frame->cbcr_stride * chroma_h);
  std::memset(frame->y.data(), 0, frame->y.size());
  std::memset(frame->cbcr.data(), 0, frame->cbcr.size());
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto s = pattern((x + 0.5) / width, (y + 0.5) / height);
      put(frame->y.data() + y * frame->y_stride + x * bytes, s[0], bytes);
    }
  }
  for (std::uint32_t y = 0; y < chroma_h; ++y) {
    for (std::uint32_t x = 0; x < chroma_w; ++x) {
      // Chroma is sampled at the chroma grid's own centres, not averaged from luma pixels.
      const auto s = pattern((x + 0.5) / chroma_w, (y + 0.5) / chroma_h);
      std::uint8_t* at = frame->cbcr.data() + y * frame->cbcr_stride + x * 2 * bytes;
      put(at, s[1], bytes);
      put(at + bytes, s[2], bytes);
    }
  }
  return frame;
}

std::shared_ptr<engine::StillFrame> make_still_frame(std::uint32_t width, std::uint32_t height, bool half_chroma,
                                                     const Pattern& pattern) {
  auto still = std::make_shared<engine::StillFrame>();
  still->width = width;
  still->height = height;
  // Half chroma rounds up: width 5 gives 3.
  still->chroma_width = half_chroma ? (width + 1) / 2 : width;
  still->chroma_height = half_chroma ? (height + 1) / 2 : height;
  still->y.resize(std::size_t{width} * height);
  still->cbcr.resize(std::size_t{still->chroma_width} * still->chroma_height * 2);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      put(&still->y[std::size_t{y} * width + x], pattern((x + 0.5) / width, (y + 0.5) / height)[0], 1);
    }
  }
  for (std::uint32_t y = 0; y < still->chroma_height; ++y) {
    for (std::uint32_t x = 0; x < still->chroma_width; ++x) {
      const auto s = pattern((x + 0.5) / still->chroma_width, (y + 0.5) / still->chroma_height);
      const std::size_t at = (std::size_t{y} * still->chroma_width + x) * 2;
      put(&still->cbcr[at], s[1], 1);
      put(&still->cbcr[at + 1], s[2], 1);
    }
  }
  return still;
}

media::MfColorInfo bt709_video() { return {2, 5, 1, 2, false}; }
media::MfColorInfo bt2020_pq() { return {9, 15, 4, 2, true}; }
media::MfColorInfo bt2020_hlg() { return {9, 16, 4, 2, true}; }

}  // namespace present::testing
