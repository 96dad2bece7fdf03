#pragma once
// The one-line description of a decoded frame's pixels that the decoding pipeline logs at the
// first frame of each file.

#include <string>

#include "engine/frame.h"

namespace present {

// A photo: "still {w}x{h} Y + {w}x{h} CbCr -> {colour space text}"; any other storage:
// "color space unknown ({type name} storage)", its colours being known only once imported.
std::string describe_frame_storage(const engine::FrameStorage& storage);

}  // namespace present
