/*
 * Enables the first `count` clip distances and disables the rest, up to kMaxClipDistances.
 */
#include "gpu/clip_distances.h"

#include <epoxy/gl.h>

namespace gpu {

void set_clip_distances(uint32_t count) {
  for (uint32_t i = 0; i < kMaxClipDistances; ++i) {
    if (i < count) {
      glEnable(GL_CLIP_DISTANCE0 + i);
    } else {
      glDisable(GL_CLIP_DISTANCE0 + i);
    }
  }
}

}  // namespace gpu
