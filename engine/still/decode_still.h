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
StillResult decode_still(std::span<const std::uint8_t> bytes);

// The decode itself: picks the decoder by content (JPEG, PNG, TIFF, HEIF), brings the picture
// to sRGB, applies the EXIF orientation and converts it; JPEG and HEIF keep half-size chroma.
StillResult decode_still_platform(std::span<const std::uint8_t> bytes);

// The format a file's first bytes claim: "png", "jpeg", "tiff", "heic", or empty.
std::string_view still_signature(std::span<const std::uint8_t> bytes);

}  // namespace engine
