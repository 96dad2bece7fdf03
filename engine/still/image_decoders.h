#pragma once
// The per-format decoders behind the photo decode: each turns a file's bytes into sRGB RGB8
// as the file stores the picture, with the EXIF orientation it states (not yet applied).

#include "engine/expected.h"
#include "engine/still/still_error.h"
#include "engine/still/still_frame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace engine {

struct DecodedPicture {
  RgbImage image;
  std::uint32_t full_width = 0;  // the stored picture's size, when `image` is smaller (0: its own)
  std::uint32_t full_height = 0;
  std::optional<int> orientation;  // 2 to 8, or none
};

using PictureResult = Expected<DecodedPicture, StillError>;

// `min_longest_side` above 0: the picture is decoded at the smallest of the decoder's reduced
// scales (1/2, 1/4, …) whose longest side keeps at least that many pixels, which costs a
// fraction of the full decode when the picture is only ever drawn that small.
PictureResult decode_jpeg_picture(std::span<const std::uint8_t> bytes, std::uint32_t min_longest_side = 0);
PictureResult decode_png_picture(std::span<const std::uint8_t> bytes);
PictureResult decode_tiff_picture(std::span<const std::uint8_t> bytes);
// HEIF applies its own rotation and mirroring; the picture comes out upright, so its
// orientation is always none.
PictureResult decode_heif_picture(std::span<const std::uint8_t> bytes);

// The largest picture decoded, in pixels: a declared size above it is refused before any
// pixel memory is taken, so a small hostile file cannot make the process allocate gigabytes.
// Fuzzing builds keep the same limit (their runs bound the memory an input may take instead),
// so that the sizes just below it are tried too.
inline constexpr std::uint64_t kMaxStillPixels = 200'000'000;

// An error for a declared size that is zero or above the limit; none when it is acceptable.
std::optional<StillError> check_declared_size(std::uint64_t width, std::uint64_t height);

// A failed decoding step: "still: {context}: {text}", no status.
StillError decode_step_failed(std::string_view context, std::string_view text);
// A step that failed because this build has no support for what the file holds.
StillError decode_step_unsupported(std::string_view context, std::string_view text);

}  // namespace engine
