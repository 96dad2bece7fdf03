/*
 * Maps each TextureFormat to a GL storage format, upload format and type, a byte size and a
 * display name, and creates and fills GL 2D textures. Texture::create checks the size against the
 * device limit, allocates one level with linear, clamped sampling and, for render targets, a
 * framebuffer that the texture owns; the destructor deletes both objects. write checks the
 * caller's row stride and span length, then uploads, reversing row placement for render targets
 * through gl_row_of. Each function that binds a texture or framebuffer restores the previous
 * binding afterwards.
 */
#include "gpu/texture.h"

#include <fmt/format.h>

#include <epoxy/gl.h>

#include "gpu/gl_formats.h"
#include "gpu/orientation.h"

namespace gpu {

GlFormat gl_format(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case TextureFormat::RG8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
    case TextureFormat::R16: return {GL_R16, GL_RED, GL_UNSIGNED_SHORT};
    case TextureFormat::RG16: return {GL_RG16, GL_RG, GL_UNSIGNED_SHORT};
    case TextureFormat::RGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    // BGRA8 shares GL_RGBA8 storage with RGBA8; only the upload format GL_BGRA differs, so GL
    // reorders the channels during transfer.
    case TextureFormat::BGRA8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
  }
  // Reached only for values outside the enum.
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

size_t bytes_per_pixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8: return 1;
    case TextureFormat::RG8: return 2;
    case TextureFormat::R16: return 2;
    case TextureFormat::RG16: return 4;
    case TextureFormat::RGBA8: return 4;
    case TextureFormat::BGRA8: return 4;
  }
  return 4;
}

std::string_view format_name(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8: return "R8Unorm";
    case TextureFormat::RG8: return "Rg8Unorm";
    case TextureFormat::R16: return "R16Unorm";
    case TextureFormat::RG16: return "Rg16Unorm";
    case TextureFormat::RGBA8: return "Rgba8Unorm";
    case TextureFormat::BGRA8: return "Bgra8Unorm";
  }
  return "?";
}

base::Result<std::shared_ptr<Texture>> Texture::create(Device& device, const TextureDesc& desc) {
  const auto limit = static_cast<uint32_t>(device.max_texture_size());
  // Zero sides are refused before any GL object exists; both sides are held to the same limit.
  if (desc.width == 0 || desc.height == 0 || desc.width > limit || desc.height > limit) {
    return base::make_error(fmt::format("gpu: texture \"{}\" cannot be {}x{} (1 to {} pixels a side)", desc.label,
                                        desc.width, desc.height, limit));
  }
  // The constructor is private, so make_shared cannot reach it.
  std::shared_ptr<Texture> texture(new Texture(desc));
  const GlFormat f = gl_format(desc.format);
  GLint previous = 0;
  // Saving the current binding lets creation leave the caller's bound texture as it was.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &texture->texture_);
  glBindTexture(GL_TEXTURE_2D, texture->texture_);
  // Only level 0 exists, matching the single level allocated below.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A null data pointer allocates storage without uploading; contents stay undefined until write.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internal_format), static_cast<GLsizei>(desc.width),
               static_cast<GLsizei>(desc.height), 0, f.pixel_format, f.pixel_type, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  device.label_object(GL_TEXTURE, texture->texture_, desc.label);
  // Only out of memory fails here. Returning an error drops the shared_ptr, and the destructor
  // deletes the GL texture.
  if (glGetError() == GL_OUT_OF_MEMORY) {
    return base::make_error(fmt::format("gpu: no memory for texture \"{}\" ({}x{})", desc.label, desc.width,
                                        desc.height));
  }
  if (desc.render_target) {
    GLint previous_fb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_fb);
    glGenFramebuffers(1, &texture->framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, texture->framebuffer_);
    // Attaches level 0, the only level.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->texture_, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_fb));
    // An incomplete framebuffer also drops the texture, so the destructor deletes both the
    // framebuffer and the texture.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      return base::make_error(fmt::format("gpu: texture \"{}\" in {} cannot be drawn into (framebuffer status 0x{:x})",
                                          desc.label, format_name(desc.format), status));
    }
  }
  return texture;
}

Texture::~Texture() {
  // Zero means the object was never generated.
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

base::Status Texture::write(std::span<const uint8_t> pixels, size_t row_bytes) {
  const size_t bpp = bytes_per_pixel(desc_.format);
  const size_t used = size_t{desc_.width} * bpp;
  // For RG8 at width 3, used is 6, so a stride of 5 is too short and 7 splits a pixel.
  if (row_bytes < used || row_bytes % bpp != 0) {
    return base::make_error(fmt::format("gpu: texture \"{}\": {} bytes per row do not fit {} pixels of {} bytes",
                                        desc_.label, row_bytes, desc_.width, bpp));
  }
  // The last row counts only its used bytes, so no padding is needed after it; create guarantees
  // height ≥ 1, so height − 1 cannot wrap.
  const size_t needed = row_bytes * (desc_.height - 1) + used;
  if (pixels.size() < needed) {
    return base::make_error(fmt::format("gpu: texture \"{}\": {} bytes given, {} needed", desc_.label,
                                        pixels.size(), needed));
  }
  const GlFormat f = gl_format(desc_.format);
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Alignment 1 stops GL from rounding row starts. GL_UNPACK_ROW_LENGTH is given in pixels, exact
  // because the stride is a whole number of pixels.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(row_bytes / bpp));
  const auto w = static_cast<GLsizei>(desc_.width);
  if (desc_.render_target) {
    // Rendered pictures keep GL's bottom-up rows, so the top row goes last.
    for (uint32_t row = 0; row < desc_.height; ++row) {
      // Each source row is uploaded on its own to the GL row that gl_row_of gives for it.
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(gl_row_of(desc_.height, row)), w, 1, f.pixel_format,
                      f.pixel_type, pixels.data() + row * row_bytes);
    }
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, static_cast<GLsizei>(desc_.height), f.pixel_format, f.pixel_type,
                    pixels.data());
  }
  // Puts the unpack state back to GL's defaults so that later uploads elsewhere read tightly
  // packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return {};
}

}  // namespace gpu
