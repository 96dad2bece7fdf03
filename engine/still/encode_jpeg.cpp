/*
 * Compresses RGBA pixels to JPEG with TurboJPEG at 4:2:0 chroma subsampling. When a timestamp is
 * given, it builds a minimal little-endian EXIF APP1 segment holding only DateTimeOriginal and
 * splices it in after the start marker. Sizes and the stamp are checked before the compressor is
 * created. The compressor and its output buffer are held by unique_ptrs with TurboJPEG deleters,
 * so every return path releases them.
 */
#include "engine/still/encode_jpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <fmt/format.h>

namespace engine {
namespace {

// Every encode failure is a platform error whose text starts with "still: ".
StillError failed(std::string text) { return StillError::platform_error(mf_error(fmt::format("still: {}", text))); }

struct TjCompressorCloser {
  void operator()(void* h) const { tjDestroy(h); }
};
struct TjBufferFree {
  void operator()(unsigned char* p) const { tjFree(p); }
};

// Examples: 0.854 gives 85, 1.7 clamps to 100, and 0 or NaN give 1 because quality 0 is raised to
// the minimum.
int quality_percent(float quality) {
  const float q = std::isnan(quality) ? 0.0f : std::clamp(quality, 0.0f, 1.0f);
  return std::max(1, static_cast<int>(std::lround(q * 100.0f)));
}

// Least significant byte first, matching the "II" byte order the EXIF block declares.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

// One IFD entry; a value of up to four bytes sits in the entry itself.
void put_entry(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
               std::uint32_t value) {
  put_u16(out, tag);
  put_u16(out, type);
  put_u32(out, count);
  put_u32(out, value);
}

constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTagExifIfd = 0x8769;
constexpr std::uint16_t kTagDateTimeOriginal = 0x9003;
// 18 bytes: a 2-byte entry count, one 12-byte entry and a 4-byte next-IFD offset.
constexpr std::uint32_t kIfdBytes = 2 + 12 + 4;  // one entry and the next-IFD offset

// The APP1 segment (marker and length included) holding only DateTimeOriginal.
std::vector<std::uint8_t> exif_segment(const std::string& stamp) {
  // Layout: the 8-byte TIFF header, IFD0 at offset 8, the Exif IFD at 26 and the text at 44. A
  // 19-character stamp gives count 20, 64 TIFF bytes and a segment length of 72.
  const std::uint32_t count = static_cast<std::uint32_t>(stamp.size()) + 1;
  const std::uint32_t exif_ifd = 8 + kIfdBytes;
  const std::uint32_t text_at = exif_ifd + kIfdBytes;

  std::vector<std::uint8_t> tiff = {'I', 'I', 0x2A, 0x00};
  put_u32(tiff, 8);
  put_u16(tiff, 1);
  // IFD0 holds only the pointer to the Exif IFD.
  put_entry(tiff, kTagExifIfd, kTypeLong, 1, exif_ifd);
  put_u32(tiff, 0);
  put_u16(tiff, 1);
  // ASCII of up to four bytes, NUL included, sits in the entry's value field, padded with zeros.
  if (count <= 4) {
    std::uint8_t inline_text[4] = {0, 0, 0, 0};
    std::copy(stamp.begin(), stamp.end(), inline_text);
    put_u16(tiff, kTagDateTimeOriginal);
    put_u16(tiff, kTypeAscii);
    put_u32(tiff, count);
    tiff.insert(tiff.end(), inline_text, inline_text + 4);
  } else {
    put_entry(tiff, kTagDateTimeOriginal, kTypeAscii, count, text_at);
  }
  // A next-IFD offset of 0 ends the chain.
  put_u32(tiff, 0);
  if (count > 4) {
    tiff.insert(tiff.end(), stamp.begin(), stamp.end());
    tiff.push_back(0);
  }

  // The JPEG length field counts its own two bytes but not the marker; kMaxExifStampLength keeps
  // this at or below 65535.
  const std::size_t length = 2 + 6 + tiff.size();
  std::vector<std::uint8_t> segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                       static_cast<std::uint8_t>(length)};
  const char header[6] = {'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), header, header + 6);
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  return segment;
}

// The file with the EXIF segment in place of the JFIF one right after the start marker (or
// inserted there when the compressor wrote none).
std::vector<std::uint8_t> with_exif(std::span<const std::uint8_t> jpeg, const std::vector<std::uint8_t>& segment) {
  // When a JFIF APP0 follows the start marker, everything up to its end is skipped: a length of 16
  // gives rest 20. The skip is clamped to the file size.
  std::size_t rest = 2;
  if (jpeg.size() >= 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
    rest = std::min(jpeg.size(), 4 + ((std::size_t{jpeg[4]} << 8) | jpeg[5]));
  }
  std::vector<std::uint8_t> out;
  out.reserve(jpeg.size() - rest + 2 + segment.size());
  out.insert(out.end(), jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(rest), jpeg.end());
  return out;
}

}  // namespace

Expected<std::vector<std::uint8_t>, StillError> encode_jpeg(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                            std::uint32_t height, float quality,
                                                            const std::optional<std::string>& stamp) {
  // The product is taken in 128 bits so it cannot wrap; below 2^62 pixels, the byte count times 4
  // fits in 64 bits.
  const unsigned __int128 pixels = static_cast<unsigned __int128>(width) * height;
  if (pixels >= (static_cast<unsigned __int128>(1) << 62) || width > 1431655765u) {
    return unexpected(failed(fmt::format("{}x{} is too large to encode", width, height)));
  }
  const std::uint64_t wanted = static_cast<std::uint64_t>(pixels) * 4;
  // More bytes than needed are accepted; only the first width × height × 4 are read.
  if (width == 0 || height == 0 || rgba.size() < wanted) {
    return unexpected(
        failed(fmt::format("encode wants {} bytes of {}x{} RGBA, got {}", wanted, width, height, rgba.size())));
  }
  // The DateTimeOriginal value is stored NUL-terminated, with count = size + 1.
  if (stamp && stamp->find('\0') != std::string::npos) return unexpected(failed("the EXIF timestamp contains a NUL"));
  if (stamp && stamp->size() > kMaxExifStampLength) return unexpected(failed("the EXIF timestamp is too long"));

  std::unique_ptr<void, TjCompressorCloser> h(tjInitCompress());
  if (!h) return unexpected(failed(fmt::format("could not encode the JPEG: {}", tjGetErrorStr2(nullptr))));
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // A pitch of 0 tells TurboJPEG that the rows are packed at width × 4 bytes.
  const int status = tjCompress2(h.get(), rgba.data(), static_cast<int>(width), 0, static_cast<int>(height),
                                 TJPF_RGBA, &buffer, &size, TJSAMP_420, quality_percent(quality), 0);
  // Ownership is taken before the status check, so the buffer is freed on the error path too.
  std::unique_ptr<unsigned char, TjBufferFree> owned(buffer);
  if (status != 0) return unexpected(failed(fmt::format("could not encode the JPEG: {}", tjGetErrorStr2(h.get()))));

  const std::span<const std::uint8_t> encoded(owned.get(), size);
  std::vector<std::uint8_t> file =
      stamp ? with_exif(encoded, exif_segment(*stamp)) : std::vector<std::uint8_t>(encoded.begin(), encoded.end());
  // The result is limited to sizes a 32-bit length can hold.
  if (file.size() > std::numeric_limits<std::uint32_t>::max()) {
    return unexpected(failed(fmt::format("the encoded JPEG is {} bytes", file.size())));
  }
  return file;
}

}  // namespace engine
