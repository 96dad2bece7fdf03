/*
 * Decodes the primary image of a HEIF file with libheif into sRGB RGB8. The container is read in
 * place over the caller's bytes, and the size is checked both as declared and after decoding. The
 * interleaved RGB plane is copied row by row to drop any stride padding, and an embedded ICC
 * profile is passed on to the colour conversion. A deleter owns each libheif object, so every
 * early return releases what was allocated.
 */
#include "engine/still/color_manage.h"
#include "engine/still/image_decoders.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace engine {

namespace {

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
  void operator()(heif_image* i) const { heif_image_release(i); }
};

// A codec or feature libheif was built without is a format this build cannot decode; any
// other failure is a damaged or unreadable file.
StillError heif_failure(std::string_view context, const heif_error& e) {
  // A file whose codec libheif lacks reports heif_suberror_Unsupported_codec, and so it becomes an
  // unsupported-format error rather than a failed decode.
  const bool unsupported = e.code == heif_error_Unsupported_filetype || e.code == heif_error_Unsupported_feature ||
                           e.subcode == heif_suberror_Unsupported_codec;
  // libheif's message may be null or empty; a fixed text keeps the error readable.
  const char* text = e.message && *e.message ? e.message : "unknown error";
  return unsupported ? decode_step_unsupported(context, text) : decode_step_failed(context, text);
}

}  // namespace

PictureResult decode_heif_picture(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
  if (!ctx) return unexpected(decode_step_failed("the HEIF decoder is unavailable", "out of memory"));
  // With no copy, the context reads directly from bytes, so the bytes must stay alive until ctx is
  // freed at the end of this function.
  heif_error e = heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr);
  if (e.code != heif_error_Ok) return unexpected(heif_failure("no decoder for these bytes", e));

  heif_image_handle* raw_handle = nullptr;
  e = heif_context_get_primary_image_handle(ctx.get(), &raw_handle);
  // The handle is owned before its status is tested, so it is released on either path.
  std::unique_ptr<heif_image_handle, HandleRelease> handle(raw_handle);
  if (e.code != heif_error_Ok) return unexpected(heif_failure("the file has no first frame", e));
  const int declared_w = heif_image_handle_get_width(handle.get());
  const int declared_h = heif_image_handle_get_height(handle.get());
  // Negative sizes are passed as 0. The declared size is checked before heif_decode_image runs, so
  // a refused size stops here.
  if (auto refused = check_declared_size(declared_w < 0 ? 0 : declared_w, declared_h < 0 ? 0 : declared_h)) {
    return unexpected(std::move(*refused));
  }

  // The default options apply the file's own rotation and mirroring (irot, imir): the
  // picture comes out upright, and an EXIF orientation beside it must not be applied again.
  heif_image* raw_image = nullptr;
  e = heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
  std::unique_ptr<heif_image, ImageRelease> image(raw_image);
  if (e.code != heif_error_Ok) return unexpected(heif_failure("could not read the decoded pixels", e));

  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  // The copy below relies on the decoded plane's own size, so that size is checked separately from
  // the declared one.
  if (auto refused = check_declared_size(width < 0 ? 0 : width, height < 0 ? 0 : height)) {
    return unexpected(std::move(*refused));
  }
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!plane) return unexpected(decode_step_failed("could not read the decoded pixels", "no RGB plane"));
  // The stride may exceed width × 3, so rows are copied one at a time to pack them tightly.
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> rgb(row_bytes * height);
  for (int y = 0; y < height; ++y) std::memcpy(rgb.data() + y * row_bytes, plane + std::size_t(y) * stride, row_bytes);

  std::vector<std::uint8_t> icc;
  const heif_color_profile_type profile_type = heif_image_handle_get_color_profile_type(handle.get());
  // Only raw ICC profiles are read. Any other profile type leaves icc empty, and the pixels are
  // then taken as sRGB.
  if (profile_type == heif_color_profile_type_prof || profile_type == heif_color_profile_type_rICC) {
    icc.resize(heif_image_handle_get_raw_color_profile_size(handle.get()));
    // A failed read empties the buffer, so no partial profile reaches the conversion.
    if (heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code != heif_error_Ok) icc.clear();
  }
  DecodedPicture out;
  out.image.width = static_cast<std::uint32_t>(width);
  out.image.height = static_cast<std::uint32_t>(height);
  out.image.pixels = to_srgb_rgb8(std::move(rgb), PixelLayout::Rgb8, icc);
  return out;
}

}  // namespace engine
