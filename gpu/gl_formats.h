#pragma once
// GL's names for the texture formats of this layer (internal to the gpu library).

#include <epoxy/gl.h>

#include "gpu/texture.h"

namespace gpu {

struct GlFormat {
  GLenum internal_format;
  GLenum pixel_format;
  GLenum pixel_type;
};

GlFormat gl_format(TextureFormat format);

}  // namespace gpu
