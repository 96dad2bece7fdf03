#pragma once
// Clipping by the distances a vertex stage writes (gl_ClipDistance[0 ..]).

#include <cstdint>

namespace gpu {

// Every OpenGL 3.3 device clips by at least this many distances.
inline constexpr uint32_t kMaxClipDistances = 8;

// Draws from now on keep only what lies on the non-negative side of each of the first `count`
// distances (at most kMaxClipDistances) their vertex stage writes. Setting a pipeline on a
// render pass turns clipping off again.
void set_clip_distances(uint32_t count);

}  // namespace gpu
