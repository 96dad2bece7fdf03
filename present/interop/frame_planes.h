#pragma once
// A frame on the GPU: its Y and interleaved CbCr textures with the colour description the
// compositor shader needs, and the 1 × 1 planes bound where a pane has no second track.

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "gpu/device.h"
#include "gpu/texture.h"
#include "present/interop/color_space.h"

namespace present {

struct FramePlanes {
  std::shared_ptr<gpu::Texture> y;
  std::shared_ptr<gpu::Texture> cbcr;
  std::uint32_t color_id = 0;
  ColorSpace color_space;
};

// The two textures a pane binds for one track. GL samples textures directly, so a texture is
// its own view.
struct PlaneViews {
  std::shared_ptr<gpu::Texture> y;
  std::shared_ptr<gpu::Texture> cbcr;
};

// "dummy-y" and "dummy-cbcr", one zero texel each.
struct DummyPlanes {
  std::shared_ptr<gpu::Texture> y;
  std::shared_ptr<gpu::Texture> cbcr;
};

base::Result<DummyPlanes> create_dummy_planes(gpu::Device& device);

PlaneViews make_plane_views(const FramePlanes& planes);
PlaneViews make_plane_views(const DummyPlanes& planes);

}  // namespace present
