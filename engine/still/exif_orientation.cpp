/*
 * Reads the EXIF orientation from a TIFF-structured block by walking its first IFD, checking
 * bounds before each read. It also walks a JPEG's marker segments up to the first scan, taking the
 * first Exif APP1 payload and joining the APP2 ICC_PROFILE chunks in sequence order.
 * JpegMetadata::exif is a view into the input, so the JPEG bytes must outlive it; the ICC profile
 * is copied.
 */
#include "engine/still/exif_orientation.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace engine {

namespace {

// The u16 and u32 accessors do not check bounds; every caller checks with has first. The form of
// has cannot overflow the way offset + length could.
struct TiffReader {
  std::span<const std::uint8_t> bytes;
  bool little = true;

  bool has(std::size_t offset, std::size_t length) const {
    return offset <= bytes.size() && length <= bytes.size() - offset;
  }
  std::uint32_t u16(std::size_t at) const {
    return little ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
  }
  std::uint32_t u32(std::size_t at) const {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  }
};

constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::optional<int> exif_orientation(std::span<const std::uint8_t> exif) {
  if (starts_with(exif, kExifHeader)) exif = exif.subspan(sizeof kExifHeader);
  TiffReader r{exif};
  if (!r.has(0, 8)) return std::nullopt;
  if (exif[0] == 'I' && exif[1] == 'I' && exif[2] == 42 && exif[3] == 0) {
    r.little = true;
  } else if (exif[0] == 'M' && exif[1] == 'M' && exif[2] == 0 && exif[3] == 42) {
    r.little = false;
  } else {
    return std::nullopt;
  }
  // Only IFD0 is read; its offset comes from header bytes 4 to 7.
  const std::size_t ifd = r.u32(4);
  if (!r.has(ifd, 2)) return std::nullopt;
  const std::size_t count = r.u16(ifd);
  for (std::size_t i = 0; i < count; ++i) {
    // Each 12-byte entry is bounds-checked before it is read, so a count larger than the data ends
    // with no orientation.
    const std::size_t entry = ifd + 2 + 12 * i;
    if (!r.has(entry, 12)) return std::nullopt;
    // The first entry with tag 274 decides the result, whatever follows.
    if (r.u16(entry) != 274) continue;
    const std::uint32_t type = r.u16(entry + 2);
    // An entry with count 0 has no value.
    if (r.u32(entry + 4) == 0) return std::nullopt;
    std::int64_t value;
    if (type == 3) {
      value = r.u16(entry + 8);  // SHORT
    } else if (type == 4) {
      value = r.u32(entry + 8);  // LONG
    } else if (type == 9) {
      value = static_cast<std::int32_t>(r.u32(entry + 8));  // SLONG
      // A negative value becomes 0, which then falls outside 2 to 8.
      if (value < 0) value = 0;
    } else {
      return std::nullopt;
    }
    if (value >= 2 && value <= 8) return static_cast<int>(value);
    return std::nullopt;
  }
  return std::nullopt;
}

JpegMetadata scan_jpeg_metadata(std::span<const std::uint8_t> jpeg) {
  static constexpr std::uint8_t kIcc[] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
  JpegMetadata out;
  std::map<int, std::span<const std::uint8_t>> icc_chunks;
  int icc_count = 0;
  bool icc_broken = false;
  std::size_t at = 2;
  // Anything that does not start with the start-of-image marker yields empty metadata.
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return out;
  while (at + 1 < jpeg.size()) {
    if (jpeg[at] != 0xFF) break;
    const std::uint8_t marker = jpeg[at + 1];
    // A run of 0xFF fill bytes before a marker is skipped one byte at a time.
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
    // TEM and RST0 to RST7 are standalone markers with no length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (at + 2 > jpeg.size()) break;
    // The big-endian length counts its own two bytes, so anything below 2 or past the end stops
    // the walk.
    const std::size_t length = jpeg[at] << 8 | jpeg[at + 1];
    if (length < 2 || length > jpeg.size() - at) break;
    const auto payload = jpeg.subspan(at + 2, length - 2);
    at += length;
    // Only the first Exif APP1 segment is kept; later ones are ignored.
    if (marker == 0xE1 && out.exif.empty() && starts_with(payload, kExifHeader)) {
      out.exif = payload.subspan(sizeof kExifHeader);
    } else if (marker == 0xE2 && starts_with(payload, kIcc) && payload.size() >= sizeof kIcc + 2) {
      // The byte after the 12-byte signature is the chunk's 1-based sequence number and the next
      // one is the total chunk count.
      const int seq = payload[sizeof kIcc], count = payload[sizeof kIcc + 1];
      if (icc_count == 0) icc_count = count;
      // A number out of range, a total that disagrees with the first chunk's, or a repeated number
      // discards the profile.
      if (seq < 1 || seq > count || count != icc_count || icc_chunks.count(seq)) icc_broken = true;
      icc_chunks[seq] = payload.subspan(sizeof kIcc + 2);
    }
  }
  // The map joins chunks by sequence number: chunks arriving as 2, 1, 3 join as 1, 2, 3, while
  // chunks 1 and 3 of 3 give no profile.
  if (!icc_broken && icc_count > 0 && static_cast<int>(icc_chunks.size()) == icc_count) {
    for (const auto& [seq, chunk] : icc_chunks) out.icc.insert(out.icc.end(), chunk.begin(), chunk.end());
  }
  return out;
}

}  // namespace engine
