#pragma once
// Decodes a photo file's bytes into the upright YCbCr planes the compositor takes.

#include "engine/expected.h"
#include "engine/still/still_error.h"
#include "engine/still/still_frame.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

using StillResult = Expected<StillFrame, StillError>;

// The decode with the error texts callers show: after a failure the file's signature says
// which format it claimed to be.
// `min_longest_side` above 0 lets a JPEG be decoded smaller: at the smallest of the decoder's
// reduced scales (1/2, 1/4, 1/8) whose longest side keeps at least that many pixels, for a
// caller that draws the picture no larger (the frame then records its full size).
StillResult decode_still(std::span<const std::uint8_t> bytes, std::uint32_t min_longest_side = 0);

// The decode itself: picks the decoder by content (JPEG, PNG, TIFF, HEIF), brings the picture
// to sRGB, applies the EXIF orientation and converts it; JPEG and HEIF keep half-size chroma.
StillResult decode_still_platform(std::span<const std::uint8_t> bytes, std::uint32_t min_longest_side = 0);

// The format a file's first bytes claim: "png", "jpeg", "tiff", "heic", or empty.
std::string_view still_signature(std::span<const std::uint8_t> bytes);

}  // namespace engine
