#pragma once
// Drawing into a target: a render-target texture or a window's own framebuffer. Rectangles
// are given in pixels from the target's top-left corner.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "gpu/buffer.h"
#include "gpu/device.h"
#include "gpu/pipeline.h"
#include "gpu/sampler.h"
#include "gpu/texture.h"

namespace gpu {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
};

// The resources of one draw, by binding number (see pipeline.h).
struct BindGroup {
  std::vector<std::pair<uint32_t, std::shared_ptr<Texture>>> textures;
  std::vector<std::pair<uint32_t, std::shared_ptr<Buffer>>> uniforms;
  std::shared_ptr<Sampler> sampler;
};

class RenderPass {
 public:
  // Draws into a render-target texture, first cleared to `clear` when given.
  static base::Result<RenderPass> begin(Device& device, Texture& target, std::optional<Color> clear);
  // Draws into the window framebuffer current on the device, `width` × `height` pixels.
  static RenderPass begin_window(Device& device, uint32_t width, uint32_t height, std::optional<Color> clear);
  // Goes on drawing into whatever framebuffer is bound now (a paint callback inside another
  // renderer's pass), `width` × `height` pixels; nothing is cleared or rebound.
  static RenderPass resume(Device& device, uint32_t width, uint32_t height);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

  void set_viewport(float x, float y, float width, float height);
  void set_scissor(int x, int y, int width, int height);
  void set_pipeline(const Pipeline& pipeline);
  // The group must bind exactly the textures and uniform blocks the pipeline declares, with
  // uniform buffers at least as large as their blocks.
  base::Status set_bind_group(const BindGroup& group);
  // Draws vertices 0 .. count − 1 (the shaders make the geometry from gl_VertexID).
  base::Status draw(uint32_t vertex_count, uint32_t instance_count = 1);

 private:
  RenderPass(Device& device, uint32_t width, uint32_t height) : device_(&device), width_(width), height_(height) {}

  Device* device_;
  uint32_t width_;
  uint32_t height_;
  const Pipeline* pipeline_ = nullptr;
  bool bound_ = false;
};

}  // namespace gpu
