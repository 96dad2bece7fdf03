/*
 * Decodes a TIFF held in memory with libtiff, which reads through callbacks over a MemoryFile
 * instead of a file on disk. The open options route libtiff's first error message into
 * MemoryFile::error, and later failures use it as their text. The declared size is checked before
 * the raster is allocated; TIFFRGBAImage then converts the picture to packed RGBA in the row order
 * the file stores. The pixels are unpacked to RGB, converted to sRGB with any embedded ICC
 * profile, and a non-trivial orientation is returned for the shared orientation step.
 */
#include "engine/still/color_manage.h"
#include "engine/still/image_decoders.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>

namespace engine {

namespace {

// libtiff reads through these callbacks from the bytes in memory; it never writes.
struct MemoryFile {
  // Not owned; the caller's bytes must outlive the TIFF handle.
  std::span<const std::uint8_t> bytes;
  // May point past the end after a seek; reads there return nothing.
  toff_t offset = 0;
  // Holds the first libtiff error only.
  std::string error;
};

tsize_t read_proc(thandle_t h, tdata_t out, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  // A negative size or an offset past the end reads nothing, which libtiff sees as a failed read.
  if (size < 0 || f->offset > f->bytes.size()) return 0;
  // Reads stop at the end of the bytes: with 10 bytes, offset 8 and size 4, two bytes are copied
  // and 2 is returned.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), f->bytes.size() - f->offset);
  std::memcpy(out, f->bytes.data() + f->offset, n);
  f->offset += n;
  return static_cast<tsize_t>(n);
}

tsize_t write_proc(thandle_t, tdata_t, tsize_t) { return 0; }

// SEEK_SET keeps base 0; the result is not clamped to the data size.
toff_t seek_proc(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = f->offset;
  if (whence == SEEK_END) base = f->bytes.size();
  f->offset = base + offset;
  return f->offset;
}

// The bytes belong to the caller, so closing frees nothing.
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
// Returning 0 refuses mapping, so every read goes through read_proc.
int map_proc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmap_proc(thandle_t, tdata_t, toff_t) {}

// Returning 1 marks the message as handled.
int on_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* f = static_cast<MemoryFile*>(user);
  // Later errors are usually consequences of the first, so they are dropped.
  if (!f->error.empty()) return 1;  // the first error says what went wrong
  char text[512];
  // Longer messages are cut to the 512-byte buffer.
  std::vsnprintf(text, sizeof text, format, args);
  f->error = module && *module ? std::string(module) + ": " + text : text;
  return 1;
}

// Warnings are dropped.
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

std::string error_text(const MemoryFile& f, const char* fallback) { return f.error.empty() ? fallback : f.error; }

}  // namespace

PictureResult decode_tiff_picture(std::span<const std::uint8_t> bytes) {
  MemoryFile file{bytes, 0, {}};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &file);
  // Caps any single allocation libtiff makes at 1 GiB.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t{1} << 30);
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "rm", &file, read_proc, write_proc, seek_proc,
                                                          close_proc, size_proc, map_proc, unmap_proc,
                                                          options.get()));
  if (!tif) return unexpected(decode_step_failed("no decoder for these bytes", error_text(file, "not a TIFF file")));

  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height)) {
    return unexpected(decode_step_failed("the frame has no size", error_text(file, "no image size tags")));
  }
  // The raster below takes four bytes per pixel, so the declared size is refused before anything
  // is allocated.
  if (auto refused = check_declared_size(width, height)) return unexpected(std::move(*refused));

  char message[1024] = {};
  // Rejects sample layouts the RGBA converter cannot handle; message then holds libtiff's reason.
  if (!TIFFRGBAImageOK(tif.get(), message)) {
    return unexpected(decode_step_unsupported("could not convert the frame to BGRA", message));
  }
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageBegin(&image, tif.get(), 0, message)) {
    return unexpected(decode_step_unsupported("could not convert the frame to BGRA", message));
  }
  // Ask for the rows in the order the file stores them: the orientation is applied later,
  // by the same table as for every other format.
  image.req_orientation = image.orientation;
  std::vector<std::uint32_t> raster(std::size_t{width} * height);
  const int got = TIFFRGBAImageGet(&image, raster.data(), width, height);
  // Called whether or not the read succeeded, to release the converter's state.
  TIFFRGBAImageEnd(&image);
  if (!got) return unexpected(decode_step_failed("could not read the decoded pixels", error_text(file, "read failed")));

  std::uint16_t orientation = 0;
  std::uint32_t icc_length = 0;
  void* icc_data = nullptr;
  std::vector<std::uint8_t> icc;
  // The profile bytes belong to the TIFF handle, which frees them on close, so they are copied
  // out.
  if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &icc_length, &icc_data) && icc_data) {
    icc.assign(static_cast<const std::uint8_t*>(icc_data), static_cast<const std::uint8_t*>(icc_data) + icc_length);
  }
  std::vector<std::uint8_t> rgb(raster.size() * 3);
  for (std::size_t i = 0; i < raster.size(); ++i) {
    // TIFFGetR, TIFFGetG and TIFFGetB take single bytes out of each packed pixel; alpha is
    // dropped.
    rgb[3 * i] = static_cast<std::uint8_t>(TIFFGetR(raster[i]));
    rgb[3 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
    rgb[3 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(raster[i]));
  }
  DecodedPicture out;
  out.image.width = width;
  out.image.height = height;
  out.image.pixels = to_srgb_rgb8(std::move(rgb), PixelLayout::Rgb8, icc);
  // Orientation 1 or an absent or out-of-range tag leaves no orientation, so the picture is used
  // as stored.
  if (TIFFGetField(tif.get(), TIFFTAG_ORIENTATION, &orientation) && orientation >= 2 && orientation <= 8) {
    out.orientation = orientation;
  }
  return out;
}

}  // namespace engine
