/*
 * Holds the photo export's single frame. target_view lends one texture made on first use,
 * write_frame reads it back, swaps it to RGBA, keeps the bytes and takes the texture back for the
 * next lend, and take_frame hands out the bytes.
 */
#include "present/export/memory_target.h"

#include <utility>

#include <fmt/format.h>

#include "gpu/readback.h"

namespace present {

base::Result<TargetView> MemoryTarget::target_view(gpu::Device& device) {
  // Moving the texture out means the target holds none while it is lent.
  std::shared_ptr<gpu::Texture> texture = std::move(texture_);
  if (!texture) {
    auto made = gpu::Texture::create(
        device, gpu::TextureDesc{"photo-target", width_, height_, gpu::TextureFormat::BGRA8, /*render_target=*/true});
    if (!made) return std::move(made).take_error();
    texture = std::move(*made);
  }
  return TargetView{std::move(texture)};
}

base::Status MemoryTarget::write_frame(gpu::Device& device, TargetView view, std::uint64_t index) {
  auto pixels = gpu::read_pixels(device, *view.texture);
  // The texture is taken back before the readback result is checked, so a failed readback still
  // keeps it.
  texture_ = std::move(view.texture);
  if (!pixels) return base::make_error(fmt::format("export: photo frame {} readback failed: {}", index, pixels.error()));
  // Blue, green, red, alpha to red, green, blue, alpha.
  std::vector<std::uint8_t>& rgba = *pixels;
  // Swaps bytes 0 and 2 of each four-byte pixel.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  frame_ = std::move(rgba);
  return {};
}

base::Status MemoryTarget::finish() {
  texture_.reset();
  frame_.reset();
  return {};
}

base::Result<std::vector<std::uint8_t>> MemoryTarget::take_frame() {
  texture_.reset();
  // Exchanging leaves the frame empty, so a second take fails.
  std::optional<std::vector<std::uint8_t>> frame = std::exchange(frame_, std::nullopt);
  if (!frame) return base::make_error("export: the compose pass produced no frame");
  return std::move(*frame);
}

}  // namespace present
