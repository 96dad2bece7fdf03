#pragma once
// Builds JPEG metadata for tests: TIFF structures with IFD0, Exif, GPS and thumbnail IFDs in
// either byte order, APP1 "Exif" segments and Photoshop APP13 segments with IPTC datasets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/tests/support/box_builder.h"

namespace datasource::testing {

// One IFD entry. Numbers are encoded in the TIFF's byte order when it is built; `raw_value`
// replaces the value field with a literal offset (to point it anywhere on purpose).
struct TiffTag {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::vector<std::uint64_t> numbers;  // RATIONAL and SRATIONAL: numerator, denominator pairs
  std::string text;                    // ASCII, without its terminating zero
  std::optional<std::uint32_t> raw_value;
};

inline TiffTag ascii_tag(std::uint16_t tag, std::string_view text) {
  return {tag, 2, static_cast<std::uint32_t>(text.size() + 1), {}, std::string(text), std::nullopt};
}
inline TiffTag short_tag(std::uint16_t tag, std::uint16_t v) { return {tag, 3, 1, {v}, {}, std::nullopt}; }
inline TiffTag long_tag(std::uint16_t tag, std::uint32_t v) { return {tag, 4, 1, {v}, {}, std::nullopt}; }
inline TiffTag rational_tag(std::uint16_t tag, std::uint32_t num, std::uint32_t den) {
  return {tag, 5, 1, {num, den}, {}, std::nullopt};
}
inline TiffTag srational_tag(std::uint16_t tag, std::int32_t num, std::int32_t den) {
  return {tag, 10, 1, {static_cast<std::uint32_t>(num), static_cast<std::uint32_t>(den)}, {}, std::nullopt};
}
// A tag whose value field is a literal offset, whatever its type and count say.
inline TiffTag raw_tag(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
  return {tag, type, count, {}, {}, value};
}

struct TiffLayout {
  bool little_endian = false;
  std::vector<TiffTag> ifd0;
  std::vector<TiffTag> exif;  // a pointer tag 34665 is added to IFD0 when not empty
  std::vector<TiffTag> gps;   // a pointer tag 34853 is added to IFD0 when not empty
  std::vector<TiffTag> ifd1;  // linked as IFD0's next IFD when not empty
};

namespace detail {

inline std::size_t tiff_type_width(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    default: return 8;
  }
}

inline void put(Bytes& out, std::uint64_t v, std::size_t width, bool little) {
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t shift = little ? i : width - 1 - i;
    out.push_back(static_cast<std::uint8_t>(v >> (8 * shift)));
  }
}

inline Bytes tag_value(const TiffTag& t, bool little) {
  Bytes v;
  if (t.type == 2) {
    v.assign(t.text.begin(), t.text.end());
    v.push_back(0);
    return v;
  }
  const std::size_t width = tiff_type_width(t.type) == 8 ? 4 : tiff_type_width(t.type);
  for (auto n : t.numbers) put(v, n, width, little);
  return v;
}

inline std::size_t ifd_size(const std::vector<TiffTag>& tags, bool little) {
  std::size_t size = 2 + 12 * tags.size() + 4;
  for (const auto& t : tags) {
    const std::size_t n = tag_value(t, little).size();
    if (!t.raw_value && n > 4) size += n + (n % 2);
  }
  return size;
}

inline void write_ifd(Bytes& out, const std::vector<TiffTag>& tags, std::uint32_t next, bool little) {
  const std::size_t start = out.size();
  std::size_t values = start + 2 + 12 * tags.size() + 4;
  Bytes tail;
  put(out, tags.size(), 2, little);
  for (const auto& t : tags) {
    put(out, t.tag, 2, little);
    put(out, t.type, 2, little);
    put(out, t.count, 4, little);
    Bytes v = tag_value(t, little);
    if (t.raw_value) {
      put(out, *t.raw_value, 4, little);
    } else if (v.size() <= 4) {
      v.resize(4, 0);
      out.insert(out.end(), v.begin(), v.end());
    } else {
      put(out, values + tail.size(), 4, little);
      tail.insert(tail.end(), v.begin(), v.end());
      if (v.size() % 2) tail.push_back(0);
    }
  }
  put(out, next, 4, little);
  out.insert(out.end(), tail.begin(), tail.end());
  (void)values;
}

}  // namespace detail

// The TIFF structure: header, IFD0, then the Exif, GPS and thumbnail IFDs.
inline Bytes tiff(TiffLayout layout) {
  const bool le = layout.little_endian;
  if (!layout.exif.empty()) layout.ifd0.push_back(long_tag(34665, 0));
  if (!layout.gps.empty()) layout.ifd0.push_back(long_tag(34853, 0));
  const std::size_t ifd0_at = 8;
  const std::size_t exif_at = ifd0_at + detail::ifd_size(layout.ifd0, le);
  const std::size_t gps_at = exif_at + (layout.exif.empty() ? 0 : detail::ifd_size(layout.exif, le));
  const std::size_t ifd1_at = gps_at + (layout.gps.empty() ? 0 : detail::ifd_size(layout.gps, le));
  // Fill in the pointers added above (the last entries); pointers a test wrote itself stay.
  std::size_t added = layout.ifd0.size();
  if (!layout.gps.empty()) layout.ifd0[--added].numbers = {gps_at};
  if (!layout.exif.empty()) layout.ifd0[--added].numbers = {exif_at};
  Bytes out;
  out.push_back(le ? 'I' : 'M');
  out.push_back(le ? 'I' : 'M');
  detail::put(out, 42, 2, le);
  detail::put(out, ifd0_at, 4, le);
  detail::write_ifd(out, layout.ifd0, layout.ifd1.empty() ? 0 : static_cast<std::uint32_t>(ifd1_at), le);
  if (!layout.exif.empty()) detail::write_ifd(out, layout.exif, 0, le);
  if (!layout.gps.empty()) detail::write_ifd(out, layout.gps, 0, le);
  if (!layout.ifd1.empty()) detail::write_ifd(out, layout.ifd1, 0, le);
  return out;
}

// A marker segment: FF, the marker, a length counting itself, the payload.
inline Bytes segment(std::uint8_t marker, const Bytes& payload) {
  return concat(Be().u8(0xFF).u8(marker).u16(static_cast<std::uint16_t>(payload.size() + 2)), payload);
}

inline Bytes app1_exif(const Bytes& tiff_bytes) { return segment(0xE1, concat(Be().str("Exif").u16(0), tiff_bytes)); }

// One IPTC dataset of record 2.
inline Bytes iptc_dataset(std::uint8_t dataset, std::string_view value) {
  return concat(Be().u8(0x1C).u8(2).u8(dataset).u16(static_cast<std::uint16_t>(value.size())).str(value));
}

// A Photoshop resource block "8BIM" 0x0404 holding the IPTC data, with an empty name.
inline Bytes iptc_resource(const Bytes& data) {
  Bytes block = concat(Be().str("8BIM").u16(0x0404).u8(0).u8(0).u32(static_cast<std::uint32_t>(data.size())), data);
  if (data.size() % 2) block.push_back(0);
  return block;
}

inline Bytes app13_iptc(const Bytes& data) {
  return segment(0xED, concat(Be().str("Photoshop 3.0").u8(0), iptc_resource(data)));
}

// A JPEG: SOI, the given segments, a tiny scan and EOI.
template <class... Segments>
Bytes jpeg(const Segments&... segments) {
  return concat(Be().u8(0xFF).u8(0xD8), segments..., segment(0xDA, Be().zeros(10)), Be().u8(0x12).u8(0x34).u8(0xFF).u8(0xD9));
}

}  // namespace datasource::testing
