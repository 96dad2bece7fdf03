/*
 * Works out which format a photo's bytes claim from their leading bytes, hands them to the
 * matching decoder, then turns the decoded RGB picture upright and converts it to a YCbCr frame.
 * still_signature only inspects magic prefixes, and decode_still_platform falls back to libheif's
 * own file-type check when none matched. decode_still wraps decode_still_platform and rewrites its
 * failures into the texts callers show, using the claimed format to choose between an unsupported
 * error and a platform error.
 */
#include "engine/still/decode_still.h"

#include "engine/still/image_decoders.h"

#include <fmt/format.h>
#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace engine {

namespace {

// True only when the bytes are at least as long as the prefix, so short input never reads past its
// end.
bool begins(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Needs 12 bytes: a box size, "ftyp" at offset 4, and a major brand at offset 8 matching one of
// six names; compatible brands later in the box are not looked at.
bool is_heif_brand(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0) return false;
  static constexpr std::array<const char*, 6> kBrands = {"mif1", "msf1", "heic", "heix", "heim", "hevc"};
  return std::any_of(kBrands.begin(), kBrands.end(),
                     [&](const char* b) { return std::memcmp(bytes.data() + 8, b, 4) == 0; });
}

// Inputs under 12 bytes are refused before libheif is asked.
bool libheif_reads(std::span<const std::uint8_t> bytes) {
  // Only the leading boxes decide; the length is capped for the library's int parameter.
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 16));
  return bytes.size() >= 12 && heif_check_filetype(bytes.data(), length) == heif_filetype_yes_supported;
}

}  // namespace

// The checks run in this order and the first match wins: the 8-byte PNG signature, the JPEG start
// marker, either TIFF byte order, then a HEIF brand.
std::string_view still_signature(std::span<const std::uint8_t> bytes) {
  if (begins(bytes, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})) return "png";
  if (begins(bytes, {0xFF, 0xD8, 0xFF})) return "jpeg";
  if (begins(bytes, {0x49, 0x49, 0x2A, 0x00}) || begins(bytes, {0x4D, 0x4D, 0x00, 0x2A})) return "tiff";
  if (is_heif_brand(bytes)) return "heic";
  return {};
}

StillResult decode_still_platform(std::span<const std::uint8_t> bytes, std::uint32_t min_longest_side) {
  const std::string_view format = still_signature(bytes);
  // The chroma keeps half resolution for JPEG and HEIF, the decoded formats besides PNG and TIFF.
  const bool subsample = format != "png" && format != "tiff";
  PictureResult picture = [&]() -> PictureResult {
    if (format == "png") return decode_png_picture(bytes);
    if (format == "jpeg") return decode_jpeg_picture(bytes, min_longest_side);
    if (format == "tiff") return decode_tiff_picture(bytes);
    // JPEG, PNG and TIFF have already returned, so only a HEIF brand or data with no known
    // signature reach the libheif check.
    if (format == "heic" || libheif_reads(bytes)) return decode_heif_picture(bytes);
    return unexpected(decode_step_unsupported("no decoder for these bytes", "no image decoder recognises the data"));
  }();
  if (!picture) return unexpected(std::move(picture).error());
  DecodedPicture& p = *picture;
  // A decoder sets the full size only when it decoded at a reduced scale; two zeros mean the
  // picture is at full size.
  const bool reduced = p.full_width != 0 && p.full_height != 0;
  // Orientations 5 to 8 swap the axes, so the recorded full size is swapped to match the upright
  // frame: a 4000×3000 JPEG with orientation 6, decoded at 1/4, gives a 750×1000 frame with full
  // size 3000×4000.
  const bool turned = p.orientation.value_or(1) >= 5 && p.orientation.value_or(1) <= 8;
  const RgbImage upright = apply_exif_orientation(std::move(p.image), p.orientation);
  StillFrame frame = rgb8_to_ycbcr(upright.pixels.data(), upright.width, upright.height, subsample);
  if (reduced) {
    frame.full_width = turned ? p.full_height : p.full_width;
    frame.full_height = turned ? p.full_width : p.full_height;
  }
  return frame;
}

// After a success, a frame with a zero side is still refused.
StillResult decode_still(std::span<const std::uint8_t> bytes, std::uint32_t min_longest_side) {
  StillResult decoded = decode_still_platform(bytes, min_longest_side);
  if (!decoded) {
    StillError error = std::move(decoded).error();
    const std::string_view format = still_signature(bytes);
    // No known signature: the failure reads as an unsupported file, with the decoder's own text in
    // brackets.
    if (format.empty()) {
      return unexpected(StillError::unsupported(fmt::format("not an image this build reads ({})", error.display())));
    }
    // A PNG, JPEG or TIFF that a decoder reports as unsupported becomes a platform error naming
    // the format; HEIC failures and failed steps pass through unchanged.
    if (format != "heic" && error.is_unsupported()) {
      return unexpected(StillError::platform_error(
          mf_error(fmt::format("still: {} would not decode: {}", format, error.unsupported_text))));
    }
    return unexpected(std::move(error));
  }
  if (decoded->width == 0 || decoded->height == 0) {
    return unexpected(StillError::platform_error(mf_error("still: image has zero dimensions")));
  }
  return decoded;
}

}  // namespace engine
