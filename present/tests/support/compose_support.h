#pragma once
// Drawing one pane with an export compositor into a fresh BGRA target and reading it back, and
// checking a drawing against the CPU reference.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/readback.h"
#include "present/interop/export_compositor.h"
#include "present/tests/support/compositor_reference.h"

namespace present::testing {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The colour at (x, y) of a BGRA picture `width` pixels wide.
inline Rgb pixel(const std::vector<std::uint8_t>& bgra, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * width + x) * 4;
  return {bgra[at + 2], bgra[at + 1], bgra[at]};
}

// The BGRA pixels of `pane` drawn over a whole `width` × `height` target (empty on failure,
// after a test failure).
inline std::vector<std::uint8_t> compose(const ExportCompositor& compositor, const FramePlanes& first,
                                         const FramePlanes* second, const PaneUniform& pane, std::uint32_t width,
                                         std::uint32_t height) {
  auto target = gpu::Texture::create(*compositor.device, {"test-target", width, height, gpu::TextureFormat::BGRA8, true});
  EXPECT_TRUE(target.ok()) << target.error();
  if (!target) return {};
  auto pass = gpu::RenderPass::begin(*compositor.device, **target, gpu::Color{1, 0, 1, 1});
  EXPECT_TRUE(pass.ok()) << pass.error();
  if (!pass) return {};
  const PlaneViews second_views = second != nullptr ? make_plane_views(*second) : PlaneViews{};
  auto status = compositor.draw_pane(*pass, make_plane_views(first), second != nullptr ? &second_views : nullptr,
                                     pane, 0, 0, float(width), float(height));
  EXPECT_TRUE(status.ok()) << status.error();
  auto pixels = gpu::read_pixels(*compositor.device, **target);
  EXPECT_TRUE(pixels.ok()) << pixels.error();
  return pixels.ok() ? std::move(*pixels) : std::vector<std::uint8_t>{};
}

// At least 99.9 % of the pixels within 2/255 of the reference, and every other one on a seam.
inline void expect_matches_reference(const Comparison& c, const std::string& what) {
  EXPECT_GE(c.within_share(), 0.999) << what << ": " << c.within << " of " << c.pixels << " within, worst "
                                     << c.worst << ", first off-seam miss at " << c.first_miss_x << ","
                                     << c.first_miss_y;
  EXPECT_EQ(c.other_misses, 0u) << what << ": first off-seam miss at " << c.first_miss_x << ","
                                << c.first_miss_y << ", worst " << c.worst;
}

}  // namespace present::testing
