#pragma once
// The compositor on the CPU, for comparing what the GPU drew: the shader's steps in double
// precision over the same uniform block, sampling the planes as GL does (bilinear, clamp to
// edge, texel centres at half-integers, with the fixed-point arithmetic Mesa's software
// rasteriser uses for 8-bit textures). Each pixel also carries the region its lookup fell in
// (cube face, lens, miss, side of the equirectangular wrap), so comparisons can tell the seams,
// where a tiny difference in the ray legitimately flips the lookup, from everything else.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/still/still_frame.h"
#include "media-ffmpeg/mf_cpu_frame.h"
#include "present/interop/pane_uniform.h"

namespace present::testing {

// One plane as the shader samples it: values normalised as GL reads the texture format.
struct RefPlane {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 1;
  std::vector<double> values;  // rows top first, channels interleaved
  // Mesa's software rasteriser filters 8-bit textures in fixed point: weights of 1/256, each
  // row's blend rounded to a whole code, then the blend of the rows rounded again. 16-bit
  // textures filter in floating point.
  bool fixed_point_filter = false;
};

struct RefTrack {
  RefPlane y;
  RefPlane cbcr;
};

// The planes as the importer uploads them (display size `width` × `height`, cut to the frame).
RefTrack reference_track(const media::MfCpuFrame& frame, std::uint32_t width, std::uint32_t height);
RefTrack reference_track(const engine::StillFrame& still);
// The 1 × 1 zero planes.
RefTrack dummy_track();

struct RefImage {
  // Where a pixel sampled its track.
  struct Sample {
    std::array<double, 2> s{};
    bool hit = true;
    bool second = false;
  };

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::array<double, 3>> rgb;  // rows top first, each channel 0..1
  std::vector<int> region;
  std::vector<Sample> samples;
  RefTrack first;
  RefTrack second;
  std::uint32_t color_id = 0;

  const std::array<double, 3>& at(std::uint32_t x, std::uint32_t y) const { return rgb[y * width + x]; }
  // The least and greatest colour of the sampling points within 1/20 texel of a pixel's own: a
  // GPU computes its rays in single precision with approximate functions, and the fixed-point
  // filter rounds to whole codes, so a tiny shift of the point can move a code.
  std::array<std::array<double, 3>, 2> colour_range(std::uint32_t x, std::uint32_t y) const;
};

// What the compositor draws into a `width` × `height` viewport with `pane`; `second` is the
// second track (the dummy planes when null).
RefImage reference_composite(const PaneUniform& pane, const RefTrack& first, const RefTrack* second,
                             std::uint32_t width, std::uint32_t height);

// The compositor's colour of one Y'CbCr sample (normalised as the texture holds it).
std::array<double, 3> reference_colour(double y, double cb, double cr, std::uint32_t color_id);

struct Comparison {
  std::size_t pixels = 0;
  std::size_t within = 0;          // every channel within the tolerance (of the colour range near it)
  std::size_t seam_misses = 0;     // outside it, next to a region change
  std::size_t other_misses = 0;    // outside it anywhere else
  int worst = 0;                   // largest channel difference in 1/255 steps
  int first_miss_x = -1;
  int first_miss_y = -1;

  double within_share() const { return pixels == 0 ? 0 : double(within) / double(pixels); }
};

// Compares a BGRA8 picture (rows top first, `row_pixels` apart) with the reference over the
// reference's size, starting at (x0, y0) of the picture.
Comparison compare_bgra(const RefImage& reference, const std::vector<std::uint8_t>& bgra, std::uint32_t row_pixels,
                        std::uint32_t x0 = 0, std::uint32_t y0 = 0, int tolerance = 2);

}  // namespace present::testing
