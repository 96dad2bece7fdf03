#pragma once
// The one place where this layer's top-left origin meets GL's bottom-left one.
//
// Callers address targets with rows counted from the top (like every picture file and
// window system). GL counts window and framebuffer rows from the bottom, so a rendered
// texture holds its top row last. Rectangles are converted here, and rows of rendered
// textures are reversed on their way in and out.

#include <cstdint>

namespace gpu {

struct GlRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A rectangle given from the top-left corner of a target `target_height` rows tall, in GL's
// bottom-left coordinates.
inline GlRect to_gl_rect(int target_height, int x, int y, int width, int height) {
  return GlRect{x, target_height - y - height, width, height};
}

// The GL row that holds row `row` (counted from the top) of a rendered picture.
inline uint32_t gl_row_of(uint32_t height, uint32_t row) { return height - 1 - row; }

}  // namespace gpu
