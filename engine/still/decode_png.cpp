#include "engine/still/color_manage.h"
#include "engine/still/exif_orientation.h"
#include "engine/still/image_decoders.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>

namespace engine {

namespace {

// Everything the read fills in lives here, outside the function that calls setjmp, so a
// libpng error that jumps back skips no C++ destructor.
struct PngRead {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
  char error[256] = {};
  bool too_large = false;
  bool zero = false;
  png_uint_32 width = 0, height = 0;
  int channels = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<png_bytep> rows;
  std::vector<std::uint8_t> icc;
  std::vector<std::uint8_t> exif;
  // Where the first chunk starts that claims more bytes than the file holds, if any.
  std::size_t overlong_chunk = SIZE_MAX;
};

// The start of the first chunk whose declared length runs past the end of the bytes, or
// SIZE_MAX when every chunk up to IEND fits. Lengths above 31 bits are left to libpng,
// which refuses them with its own message.
std::size_t find_overlong_chunk(std::span<const std::uint8_t> bytes) {
  std::size_t at = 8;  // after the signature
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* p = bytes.data() + at;
    const std::uint64_t length = std::uint64_t{p[0]} << 24 | std::uint64_t{p[1]} << 16 | std::uint64_t{p[2]} << 8 | p[3];
    if (length > 0x7fffffff) break;
    if (length + 12 > bytes.size() - at) return at;
    if (std::memcmp(p + 4, "IEND", 4) == 0) break;
    at += 12 + static_cast<std::size_t>(length);
  }
  return SIZE_MAX;
}

void on_error(png_structp png, png_const_charp message) {
  auto* r = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(r->error, sizeof r->error, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
  // Reading such a chunk fails at the end of the file all the same; failing at its header
  // keeps libpng from first reserving its declared length (up to 2 GiB) for a file of a
  // few hundred bytes.
  if (length > r->bytes.size() - r->offset || r->offset == r->overlong_chunk) png_error(png, "the file ends early");
  std::memcpy(out, r->bytes.data() + r->offset, length);
  r->offset += length;
}

// Returns false on a libpng error (its text in r.error) or a refused size. Only plain
// values live in this frame.
bool read_png(png_structp png, png_infop info, PngRead& r) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &r, on_read);
  png_read_info(png, info);
  r.width = png_get_image_width(png, info);
  r.height = png_get_image_height(png, info);
  if (r.width == 0 || r.height == 0) {
    r.zero = true;
    return false;
  }
  if (std::uint64_t{r.width} * r.height > kMaxStillPixels) {
    r.too_large = true;
    return false;
  }
  png_set_expand(png);      // palette to RGB, low bit depths to 8, transparency to alpha
  png_set_scale_16(png);    // 16-bit samples rounded to 8
  png_set_strip_alpha(png); // the colour values are shown as stored, without blending
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  r.channels = png_get_channels(png, info);
  if (r.channels != 1 && r.channels != 3) png_error(png, "unexpected channel layout");
  const std::size_t row_bytes = std::size_t{r.width} * r.channels;
  r.pixels.resize(row_bytes * r.height);
  r.rows.resize(r.height);
  for (png_uint_32 y = 0; y < r.height; ++y) r.rows[y] = r.pixels.data() + y * row_bytes;
  png_read_image(png, r.rows.data());
  png_read_end(png, info);  // picks up metadata chunks written after the image data

  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profile_length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profile_length) == PNG_INFO_iCCP) {
    r.icc.assign(profile, profile + profile_length);
  }
  png_uint_32 exif_length = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exif_length, &exif) != 0 && exif != nullptr) {
    r.exif.assign(exif, exif + exif_length);
  }
  return true;
}

}  // namespace

PictureResult decode_png_picture(std::span<const std::uint8_t> bytes) {
  PngRead r;
  r.bytes = bytes;
  r.overlong_chunk = find_overlong_chunk(bytes);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, on_error, on_warning);
  if (!png) return unexpected(decode_step_failed("the PNG decoder is unavailable", "out of memory"));
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return unexpected(decode_step_failed("the PNG decoder is unavailable", "out of memory"));
  }
  const bool ok = read_png(png, info, r);
  png_destroy_read_struct(&png, &info, nullptr);
  if (r.zero || r.too_large) return unexpected(std::move(*check_declared_size(r.width, r.height)));
  if (!ok) return unexpected(decode_step_failed("could not read the decoded pixels", r.error));

  DecodedPicture out;
  out.image.width = r.width;
  out.image.height = r.height;
  out.image.pixels = to_srgb_rgb8(std::move(r.pixels), r.channels == 1 ? PixelLayout::Gray8 : PixelLayout::Rgb8, r.icc);
  out.orientation = exif_orientation(r.exif);
  return out;
}

}  // namespace engine
