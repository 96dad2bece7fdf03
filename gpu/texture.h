#pragma once
// 2D textures with one mip level. Rows are always given and returned top row first; GL's
// own bottom-up order for rendered pictures is dealt with inside this layer (orientation.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "gpu/device.h"

namespace gpu {

// Unsigned normalised formats. The 16-bit ones take host-order 16-bit samples; BGRA8 takes
// and gives bytes in blue, green, red, alpha order.
enum class TextureFormat { R8, RG8, R16, RG16, RGBA8, BGRA8 };

size_t bytes_per_pixel(TextureFormat format);
std::string_view format_name(TextureFormat format);

struct TextureDesc {
  std::string label;
  uint32_t width = 0;
  uint32_t height = 0;
  TextureFormat format = TextureFormat::RGBA8;
  // Usable as a render pass's colour target (and then read back).
  bool render_target = false;
};

class Texture {
 public:
  static base::Result<std::shared_ptr<Texture>> create(Device& device, const TextureDesc& desc);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Replaces the whole picture. `pixels` holds `height` rows, top row first, each starting
  // `row_bytes` after the previous one (at least width × bytes per pixel, a whole number of
  // pixels).
  base::Status write(std::span<const uint8_t> pixels, size_t row_bytes);

  uint32_t width() const { return desc_.width; }
  uint32_t height() const { return desc_.height; }
  TextureFormat format() const { return desc_.format; }
  const std::string& label() const { return desc_.label; }
  bool render_target() const { return desc_.render_target; }
  unsigned gl_texture() const { return texture_; }
  // The framebuffer that draws into this texture; 0 unless it is a render target.
  unsigned gl_framebuffer() const { return framebuffer_; }

 private:
  explicit Texture(TextureDesc desc) : desc_(std::move(desc)) {}

  TextureDesc desc_;
  unsigned texture_ = 0;
  unsigned framebuffer_ = 0;
};

}  // namespace gpu
