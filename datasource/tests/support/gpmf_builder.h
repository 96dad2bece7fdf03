#pragma once
// Builds GPMF telemetry payloads for tests: elements with their header and padding, nested
// containers, and the GPS streams of GoPro cameras.
//
//   auto sample = gpmf_nest("DEVC", gpmf_nest("STRM", gpsf(3), gpsu("230715101530.250"),
//                                             scal_l({10000000, 10000000, 1, 1, 1}), gps5({...})));

#include <cstdint>
#include <string_view>
#include <vector>

#include "datasource/tests/support/box_builder.h"

namespace datasource::testing {

// One element: header declaring `size` × `repeat`, the payload as given, zero padding to 4.
inline Bytes gpmf_raw(std::string_view key, char type, std::uint8_t size, std::uint16_t repeat, const Bytes& payload) {
  Bytes out = Be().fourcc(key).u8(static_cast<std::uint8_t>(type)).u8(size).u16(repeat);
  append_part(out, payload);
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

// A nested element (type 0) around the concatenated children, declared as 4-byte structures.
template <class... Parts>
Bytes gpmf_nest(std::string_view key, const Parts&... parts) {
  Bytes payload = concat(parts...);
  return gpmf_raw(key, 0, 4, static_cast<std::uint16_t>(payload.size() / 4), payload);
}

inline Bytes gpmf_text(std::string_view key, std::string_view text) {
  return gpmf_raw(key, 'c', 1, static_cast<std::uint16_t>(text.size()), Be().str(text));
}

inline Bytes gpsu(std::string_view text) { return gpmf_text("GPSU", text); }
inline Bytes gpsf(std::uint32_t fix) { return gpmf_raw("GPSF", 'L', 4, 1, Be().u32(fix)); }

inline Bytes scal_l(const std::vector<std::int32_t>& values) {
  Be b;
  for (auto v : values) b.i32(v);
  return gpmf_raw("SCAL", 'l', 4, static_cast<std::uint16_t>(values.size()), b);
}

struct Gps5Point {
  std::int32_t lat = 0, lon = 0;
};
inline Bytes gps5(const std::vector<Gps5Point>& points) {
  Be b;
  for (auto p : points) b.i32(p.lat).i32(p.lon).i32(0).i32(0).i32(0);
  return gpmf_raw("GPS5", 'l', 20, static_cast<std::uint16_t>(points.size()), b);
}

struct Gps9Point {
  std::int32_t lat = 0, lon = 0;
  std::int32_t days = 0;     // since 2000-01-01
  std::int32_t seconds = 0;  // since midnight, scaled
  std::uint16_t fix = 3;
};
inline Bytes gps9(const std::vector<Gps9Point>& points) {
  Be b;
  for (auto p : points) b.i32(p.lat).i32(p.lon).i32(0).i32(0).i32(0).i32(p.days).i32(p.seconds).u16(0).u16(p.fix);
  return gpmf_raw("GPS9", '?', 32, static_cast<std::uint16_t>(points.size()), b);
}
inline Bytes gps9_type(std::string_view text = "lllllllSS") { return gpmf_text("TYPE", text); }

// A movie whose only track is a GoPro telemetry track ("gpmd" entry): one sample per chunk,
// every `delta` ticks apart, stored in an `mdat` before the `moov`. A `mdhd_ticks` of 0 leaves
// the media header's duration at the sample table's extent.
inline Bytes gopro_movie(const std::vector<Bytes>& samples, std::uint32_t timescale, std::uint32_t delta,
                         std::uint32_t mdhd_ticks = 0) {
  const Bytes head = ftyp("mp42", {"mp42"});
  Bytes data;
  std::vector<std::uint32_t> offsets, sizes;
  for (const auto& s : samples) {
    offsets.push_back(static_cast<std::uint32_t>(head.size() + 8 + data.size()));
    sizes.push_back(static_cast<std::uint32_t>(s.size()));
    append_part(data, s);
  }
  const std::uint32_t duration = mdhd_ticks != 0 ? mdhd_ticks : static_cast<std::uint32_t>(samples.size()) * delta;
  const Bytes gpmd_entry = box("gpmd", Be().zeros(6).u16(1));
  const Bytes trak = trak_box(tkhd_v0(0, 0), mdhd_v0(timescale, duration), hdlr("meta", "GoPro MET"),
                              stsd(gpmd_entry), stts({{static_cast<std::uint32_t>(samples.size()), delta}}),
                              stsc({{1, 1}}), stsz_table(sizes), stco(offsets));
  return concat(head, box("mdat", data), box("moov", mvhd_v0(0, 0, timescale, duration), trak));
}

}  // namespace datasource::testing
