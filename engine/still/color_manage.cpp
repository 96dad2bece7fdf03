/*
 * Converts decoded 8-bit gray, RGB or inverted-CMYK pixels to interleaved sRGB RGB8. to_srgb_rgb8
 * first tries managed, which runs a Little CMS transform from the embedded ICC profile to a
 * built-in sRGB profile. When that yields nothing, it copies each gray value into all three
 * channels, returns RGB unchanged, or multiplies each inverted ink by the inverted black.
 */
#include "engine/still/color_manage.h"

#include <lcms2.h>

#include <memory>
#include <optional>

namespace engine {

namespace {

std::size_t channels(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Gray8: return 1;
    case PixelLayout::Rgb8: return 3;
    case PixelLayout::CmykInverted8: return 4;
  }
  return 3;
}

// These deleters release the profiles and the transform on every early return.
struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDeleter {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// The pixels through the embedded profile to sRGB, or none when the profile cannot be read
// or describes another colour space than the pixels have. A bad profile is not an error:
// the picture then shows with its values taken as sRGB.
std::optional<std::vector<std::uint8_t>> managed(std::span<const std::uint8_t> pixels, PixelLayout layout,
                                                 std::span<const std::uint8_t> icc) {
  if (icc.empty()) return std::nullopt;
  Profile source(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  if (!source) return std::nullopt;
  cmsUInt32Number input_format = 0;
  const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
  // The profile's colour space must match the pixels' layout; otherwise the function returns
  // nothing and the caller falls back to the plain conversion.
  if (layout == PixelLayout::Gray8 && space == cmsSigGrayData) {
    input_format = TYPE_GRAY_8;
  } else if (layout == PixelLayout::Rgb8 && space == cmsSigRgbData) {
    input_format = TYPE_RGB_8;
  } else if (layout == PixelLayout::CmykInverted8 && space == cmsSigCmykData) {
    // The reversed CMYK type reads each channel as 255 − amount, which matches the inverted
    // storage.
    input_format = TYPE_CMYK_8_REV;
  } else {
    return std::nullopt;
  }
  Profile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return std::nullopt;
  std::unique_ptr<void, TransformDeleter> transform(
      cmsCreateTransform(source.get(), input_format, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
  if (!transform) return std::nullopt;
  // Trailing bytes that do not make up a whole pixel are ignored.
  const std::size_t count = pixels.size() / channels(layout);
  std::vector<std::uint8_t> out(count * 3);
  // cmsDoTransform counts pixels in 32 bits: go in slices.
  constexpr std::size_t kSlice = 1u << 24;
  for (std::size_t done = 0; done < count; done += kSlice) {
    const std::size_t n = std::min(kSlice, count - done);
    cmsDoTransform(transform.get(), pixels.data() + done * channels(layout), out.data() + done * 3,
                   static_cast<cmsUInt32Number>(n));
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> to_srgb_rgb8(std::vector<std::uint8_t> pixels, PixelLayout layout,
                                       std::span<const std::uint8_t> icc_profile) {
  if (auto out = managed(pixels, layout, icc_profile)) return std::move(*out);
  if (layout == PixelLayout::Rgb8) return pixels;
  const std::size_t count = pixels.size() / channels(layout);
  std::vector<std::uint8_t> out(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    if (layout == PixelLayout::Gray8) {
      out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = pixels[i];
    } else {
      const std::uint8_t* p = pixels.data() + 4 * i;
      // p[c] is 255 − ink and k is 255 − black, so their product over 255, rounded, is the
      // channel. For example, p[0] = 200 and k = 128 give (25600 + 127) / 255 = 100.
      const unsigned k = p[3];
      for (int c = 0; c < 3; ++c) out[3 * i + c] = static_cast<std::uint8_t>((p[c] * k + 127) / 255);
    }
  }
  return out;
}

}  // namespace engine
