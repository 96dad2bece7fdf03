#pragma once
// Reading a texture's pixels back to memory, top row first, in the texture's own byte order
// (BGRA8 gives blue, green, red, alpha). Waits for the GPU without a time limit.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "gpu/device.h"
#include "gpu/texture.h"

namespace gpu {

// `row_bytes` is the distance between rows in the result: 0 packs rows tightly; a larger
// value (a whole number of pixels) leaves the padding after each row zero.
base::Result<std::vector<uint8_t>> read_pixels(Device& device, const Texture& texture, size_t row_bytes = 0);

// The same into `pixels`, resized to fit; a caller that reads many frames keeps one buffer.
// The padding after each row is left as it was.
base::Status read_pixels_into(Device& device, const Texture& texture, size_t row_bytes, std::vector<uint8_t>& pixels);

}  // namespace gpu
