/*
 * Copies a texture's pixels into memory, top row first. read_pixels_into checks the requested row
 * pitch and sets pack state so GL writes rows that far apart. It then reads render targets through
 * their framebuffer, reversing the rows GL returns bottom first, and other textures directly from
 * the texture. read_pixels wraps it with a new vector. Pack state is set back to GL's defaults at
 * the end.
 */
#include "gpu/readback.h"

#include <fmt/format.h>

#include <epoxy/gl.h>

#include <algorithm>

#include "gpu/gl_formats.h"
#include "gpu/orientation.h"

namespace gpu {

base::Result<std::vector<uint8_t>> read_pixels(Device& device, const Texture& texture, size_t row_bytes) {
  std::vector<uint8_t> pixels;
  if (base::Status read = read_pixels_into(device, texture, row_bytes, pixels); !read) return std::move(read).take_error();
  return pixels;
}

base::Status read_pixels_into(Device& device, const Texture& texture, size_t row_bytes, std::vector<uint8_t>& pixels) {
  const size_t bpp = bytes_per_pixel(texture.format());
  const size_t used = size_t{texture.width()} * bpp;
  // 0 packs rows tightly: 10 pixels of 4 bytes give 40 bytes per row.
  if (row_bytes == 0) row_bytes = used;
  // The pitch must be whole pixels because GL_PACK_ROW_LENGTH is counted in pixels: 44 bytes of
  // 4-byte pixels is a row length of 11.
  if (row_bytes < used || row_bytes % bpp != 0) {
    return base::make_error(fmt::format("gpu: texture \"{}\": {} bytes per row do not fit {} pixels of {} bytes",
                                        texture.label(), row_bytes, texture.width(), bpp));
  }
  const uint32_t height = texture.height();
  // resize zero-fills only added bytes, so padding in a reused buffer keeps its old contents.
  pixels.resize(row_bytes * height, 0);
  const GlFormat f = gl_format(texture.format());
  // Alignment 1 lets the row length alone decide the distance between rows.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(row_bytes / bpp));
  if (texture.render_target()) {
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, texture.gl_framebuffer());
    glReadPixels(0, 0, static_cast<GLsizei>(texture.width()), static_cast<GLsizei>(height), f.pixel_format,
                 f.pixel_type, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    // GL gave the bottom row first.
    for (uint32_t row = 0; row < height / 2; ++row) {
      // Row r swaps with row height − 1 − r over the first half: with 5 rows, 0↔4 and 1↔3 swap and
      // the middle row stays.
      std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(row * row_bytes),
                       pixels.begin() + static_cast<ptrdiff_t>((row + 1) * row_bytes),
                       pixels.begin() + static_cast<ptrdiff_t>(gl_row_of(height, row) * row_bytes));
    }
  } else {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture.gl_texture());
    glGetTexImage(GL_TEXTURE_2D, 0, f.pixel_format, f.pixel_type, pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  }
  // These are GL's defaults, not the values found before the call.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  device.check_errors("read_pixels");
  return {};
}

}  // namespace gpu
