/*
 * Creates the 1 × 1 placeholder planes and wraps a pair of planes as the views a pane binds.
 */
#include "present/interop/frame_planes.h"

#include <array>

namespace present {

base::Result<DummyPlanes> create_dummy_planes(gpu::Device& device) {
  auto y = gpu::Texture::create(device, {"dummy-y", 1, 1, gpu::TextureFormat::R8, false});
  if (!y) return std::move(y).take_error();
  auto cbcr = gpu::Texture::create(device, {"dummy-cbcr", 1, 1, gpu::TextureFormat::RG8, false});
  if (!cbcr) return std::move(cbcr).take_error();
  // GL leaves a new texture's content undefined; the placeholder must read the same everywhere.
  const std::array<std::uint8_t, 2> zeros{};
  // The same two zero bytes fill both textures: one byte for the R8 texel and two for the RG8
  // texel.
  if (auto status = (*y)->write(zeros, 1); !status) return std::move(status).take_error();
  if (auto status = (*cbcr)->write(zeros, 2); !status) return std::move(status).take_error();
  return DummyPlanes{std::move(*y), std::move(*cbcr)};
}

PlaneViews make_plane_views(const FramePlanes& planes) { return {planes.y, planes.cbcr}; }

PlaneViews make_plane_views(const DummyPlanes& planes) { return {planes.y, planes.cbcr}; }

}  // namespace present
