#pragma once
// Writes a rendered picture as the bytes of a JPEG file, in memory, optionally carrying the
// time the photo was taken as its EXIF DateTimeOriginal.

#include "engine/expected.h"
#include "engine/still/still_error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// `rgba`: width × height pixels of red, green, blue, alpha, rows top first without padding
// (extra bytes are ignored; alpha is dropped). `quality` is clamped to [0, 1] and written as
// round(quality × 100), at least 1 (not a number counts as 0). Chroma is halved both ways.
// With a stamp the file's JFIF header gives way to an EXIF block holding only
// DateTimeOriginal: no orientation, the picture is already upright. Without one the
// compressor's output is returned as it is.
Expected<std::vector<std::uint8_t>, StillError> encode_jpeg(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                            std::uint32_t height, float quality,
                                                            const std::optional<std::string>& stamp);

// The longest stamp one APP1 segment carries: 65,533 bytes of payload less the "Exif\0\0"
// header, the TIFF header, both IFDs and the terminating NUL.
inline constexpr std::size_t kMaxExifStampLength = 65533 - 6 - 44 - 1;

}  // namespace engine
