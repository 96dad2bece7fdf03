#include "engine/still/color_manage.h"
#include "engine/still/exif_orientation.h"
#include "engine/still/image_decoders.h"

#include <turbojpeg.h>

#include <memory>
#include <string>

namespace engine {

namespace {

struct TjCloser {
  void operator()(void* h) const { tjDestroy(h); }
};

// libjpeg names what it cannot do "Unsupported …" (12-bit samples, arithmetic coding where
// it is not built in, colour conversions it lacks): those are formats, not damaged files.
StillError jpeg_failure(std::string_view context, tjhandle h) {
  const std::string text = tjGetErrorStr2(h);
  if (text.find("Unsupported") != std::string::npos) return decode_step_unsupported(context, text);
  return decode_step_failed(context, text);
}

}  // namespace

PictureResult decode_jpeg_picture(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<void, TjCloser> h(tjInitDecompress());
  if (!h) return unexpected(decode_step_failed("the JPEG decoder is unavailable", tjGetErrorStr2(nullptr)));
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(h.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height, &subsamp,
                          &colorspace) != 0) {
    return unexpected(jpeg_failure("the frame has no size", h.get()));
  }
  // Data that ends inside the header reads as a picture of no size: a damaged file.
  if (width <= 0 || height <= 0) {
    return unexpected(decode_step_failed("the frame has no size", "the JPEG header ends before the frame is described"));
  }
  if (auto refused = check_declared_size(width, height)) return unexpected(std::move(*refused));

  PixelLayout layout = PixelLayout::Rgb8;
  int pixel_format = TJPF_RGB;
  if (colorspace == TJCS_GRAY) {
    layout = PixelLayout::Gray8;
    pixel_format = TJPF_GRAY;
  } else if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
    layout = PixelLayout::CmykInverted8;
    pixel_format = TJPF_CMYK;
  }
  const int pixel_size = tjPixelSize[pixel_format];
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * pixel_size);
  if (tjDecompress2(h.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), width,
                    width * pixel_size, height, pixel_format, 0) != 0 &&
      tjGetErrorCode(h.get()) != TJERR_WARNING) {
    // A warning (such as data ending early) still leaves a picture, shown as far as it goes.
    return unexpected(jpeg_failure("could not read the decoded pixels", h.get()));
  }
  const JpegMetadata meta = scan_jpeg_metadata(bytes);
  DecodedPicture out;
  out.image.width = static_cast<std::uint32_t>(width);
  out.image.height = static_cast<std::uint32_t>(height);
  out.image.pixels = to_srgb_rgb8(std::move(pixels), layout, meta.icc);
  out.orientation = exif_orientation(meta.exif);
  return out;
}

}  // namespace engine
