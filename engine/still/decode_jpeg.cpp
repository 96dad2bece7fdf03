#include "engine/still/color_manage.h"
#include "engine/still/exif_orientation.h"
#include "engine/still/image_decoders.h"

#include <turbojpeg.h>

#include <algorithm>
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

// The smallest reduced scale (at most 1) whose longest side keeps `min_longest` pixels; 1/1
// when none is smaller or no limit is asked for.
tjscalingfactor reduced_scale(int width, int height, std::uint32_t min_longest) {
  tjscalingfactor best{1, 1};
  if (min_longest == 0) return best;
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; factors != nullptr && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num >= f.denom) continue;
    const auto longest = static_cast<std::uint32_t>(std::max(TJSCALED(width, f), TJSCALED(height, f)));
    if (longest >= min_longest && f.num * best.denom < best.num * f.denom) best = f;
  }
  return best;
}

}  // namespace

PictureResult decode_jpeg_picture(std::span<const std::uint8_t> bytes, std::uint32_t min_longest_side) {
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
  const tjscalingfactor scale = reduced_scale(width, height, min_longest_side);
  const int scaled_width = TJSCALED(width, scale);
  const int scaled_height = TJSCALED(height, scale);
  const int pixel_size = tjPixelSize[pixel_format];
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(scaled_width) * scaled_height * pixel_size);
  if (tjDecompress2(h.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), scaled_width,
                    scaled_width * pixel_size, scaled_height, pixel_format, 0) != 0 &&
      tjGetErrorCode(h.get()) != TJERR_WARNING) {
    // A warning (such as data ending early) still leaves a picture, shown as far as it goes.
    return unexpected(jpeg_failure("could not read the decoded pixels", h.get()));
  }
  const JpegMetadata meta = scan_jpeg_metadata(bytes);
  DecodedPicture out;
  out.image.width = static_cast<std::uint32_t>(scaled_width);
  out.image.height = static_cast<std::uint32_t>(scaled_height);
  if (scaled_width != width || scaled_height != height) {
    out.full_width = static_cast<std::uint32_t>(width);
    out.full_height = static_cast<std::uint32_t>(height);
  }
  out.image.pixels = to_srgb_rgb8(std::move(pixels), layout, meta.icc);
  out.orientation = exif_orientation(meta.exif);
  return out;
}

}  // namespace engine
