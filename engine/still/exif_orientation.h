#pragma once
// EXIF orientation (tag 274 of the first IFD) read from a TIFF-structured EXIF block, and
// the metadata segments of a JPEG that hold the EXIF block and the ICC profile.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace engine {

// The orientation 2 to 8 stated by the block, or none (absent, 1, out of range, not an
// integer, malformed block). A leading "Exif\0\0" is skipped when present.
std::optional<int> exif_orientation(std::span<const std::uint8_t> exif);

struct JpegMetadata {
  std::span<const std::uint8_t> exif;  // payload of the first APP1 "Exif" segment, after its 6-byte header
  std::vector<std::uint8_t> icc;       // APP2 "ICC_PROFILE" chunks joined in order; empty when absent or incomplete
};

// Walks the marker segments before the first scan; a malformed segment ends the walk.
JpegMetadata scan_jpeg_metadata(std::span<const std::uint8_t> jpeg);

}  // namespace engine
