#pragma once
// Frame capture: one offscreen frame read back from the GPU and written as a binary PPM
// ("P6\n{w} {h}\n255\n", then the rows from the top, three bytes red, green, blue each).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "gpu/device.h"
#include "gpu/texture.h"

namespace tavio {

// Bytes per read-back row: 4 × width rounded up to a multiple of 256.
std::size_t padded_row_bytes(std::uint32_t width);

// The PPM file of a picture read back in blue, green, red, alpha order with `row_bytes`
// between rows (the alpha byte and the row padding are dropped).
std::vector<std::uint8_t> encode_ppm(std::span<const std::uint8_t> bgra, std::uint32_t width, std::uint32_t height,
                                     std::size_t row_bytes);

// Reads `target` back and writes "{name}.ppm" in `dir` (which is not created). Logs
// "[capture] wrote {path}", "[capture] map failed" or "[capture] write failed: {error}";
// returns whether the file was written.
bool write_capture_frame(gpu::Device& device, const gpu::Texture& target, const std::filesystem::path& dir,
                         const std::string& name);

}  // namespace tavio
