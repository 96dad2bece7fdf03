#pragma once
// Builds the 360-degree camera metadata of media files for tests: spherical-video boxes and
// XML, GoPro GPMF global settings, Garmin VIRB boxes, Insta360 trailers and small movies that
// carry them.
//
//   auto trak = video_trak(3840, 1920, visual_children(sv3d("AMBA", proj(prhd(), box("equi")))));
//   auto file = concat(movie(trak), insta_lens_trailer({calibration_text}));

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "datasource/tests/support/box_builder.h"
#include "datasource/tests/support/gpmf_builder.h"

namespace datasource::testing {

// --- spherical video -------------------------------------------------------------------------

inline const Bytes& spherical_uuid() {
  static const Bytes uuid = {0xff, 0xcc, 0x82, 0x63, 0xf8, 0x55, 0x4a, 0x93,
                             0x88, 0x14, 0x58, 0x7a, 0x02, 0x52, 0x1f, 0xdd};
  return uuid;
}

// A "uuid" box with the spherical UUID and the XML text.
inline Bytes v1_uuid_box(std::string_view xml) { return box("uuid", spherical_uuid(), Be().str(xml)); }

inline std::string v1_xml(std::string_view spherical, std::string_view projection, std::string_view software) {
  return "<?xml version=\"1.0\"?><rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<GSpherical:Spherical>" + std::string(spherical) + "</GSpherical:Spherical>"
         "<GSpherical:Stitched>true</GSpherical:Stitched>"
         "<GSpherical:StitchingSoftware>" + std::string(software) + "</GSpherical:StitchingSoftware>"
         "<GSpherical:ProjectionType>" + std::string(projection) + "</GSpherical:ProjectionType>"
         "</rdf:SphericalVideo>";
}

// "svhd" with raw source bytes after version and flags.
inline Bytes svhd(std::string_view source_bytes) { return full_box("svhd", 0, 0, Be().str(source_bytes)); }
inline Bytes prhd() { return full_box("prhd", 0, 0, Be().u32(0).u32(0).u32(0)); }
inline Bytes equi() { return full_box("equi", 0, 0, Be().u32(0).u32(0).u32(0).u32(0)); }
inline Bytes cbmp() { return full_box("cbmp", 0, 0, Be().u32(0).u32(0)); }
inline Bytes st3d(std::uint8_t mode) { return full_box("st3d", 0, 0, Be().u8(mode)); }

template <class... Parts>
Bytes proj(const Parts&... parts) { return box("proj", parts...); }
template <class... Parts>
Bytes sv3d(const Parts&... parts) { return box("sv3d", parts...); }

// A visual sample entry with children after its 78 fixed bytes.
template <class... Children>
Bytes visual_entry_with(std::string_view code, std::uint16_t width, std::uint16_t height,
                        const Children&... children) {
  return box(code, Be().zeros(6).u16(1).zeros(16).u16(width).u16(height).u32(0x00480000).u32(0x00480000).u32(0)
                       .u16(1).zeros(32).u16(0x18).u16(0xffff),
             children...);
}

// A track header whose matrix is given in full (16.16 values a, b, c, d and the translation).
inline Bytes tkhd_matrix(std::uint8_t version, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                         std::int32_t tx = 0, std::int32_t ty = 0) {
  Be fixed;
  if (version == 1) fixed.u64(0).u64(0).u32(1).u32(0).u64(0);
  else fixed.u32(0).u32(0).u32(1).u32(0).u32(0);
  fixed.zeros(8).u16(0).u16(0).u16(0).u16(0);
  fixed.i32(a).i32(b).u32(0).i32(c).i32(d).u32(0).i32(tx).i32(ty).u32(0x40000000).u32(0).u32(0);
  return full_box("tkhd", version, 3, fixed);
}

// A trak with a handler and the given sample entries (and more trak children after mdia).
template <class... Extra>
Bytes track_with_entries(std::string_view handler, const std::vector<Bytes>& entries, const Bytes& tkhd,
                         const Extra&... extra) {
  Be table;
  table.u32(static_cast<std::uint32_t>(entries.size()));
  for (const auto& e : entries) table.bytes(e);
  const Bytes stsd_box = full_box("stsd", 0, 0, table);
  return box("trak", tkhd, box("mdia", mdhd_v0(600, 600), hdlr(handler, "VideoHandler"),
                               box("minf", box("stbl", stsd_box))),
             extra...);
}

// A video track of one "hvc1" entry of that size with `children` inside the entry.
template <class... Children>
Bytes video_trak(std::uint16_t width, std::uint16_t height, const Children&... children) {
  return track_with_entries("vide", {visual_entry_with("hvc1", width, height, children...)}, tkhd_v0(0, 0));
}

inline Bytes audio_trak() { return track_with_entries("soun", {audio_entry("mp4a")}, tkhd_v0(0, 0)); }

// A GoPro-style telemetry track ("gpmd" entry, handler name "GoPro MET").
inline Bytes gpmd_trak() {
  return box("trak", tkhd_v0(0, 0),
             box("mdia", mdhd_v0(1000, 1000), hdlr("meta", "GoPro MET"),
                 box("minf", box("stbl", stsd(box("gpmd", Be().zeros(6).u16(1)))))));
}

// --- GoPro GPMF global settings ---------------------------------------------------------------

inline Bytes pmod(std::uint32_t p0, std::uint32_t p1, std::uint32_t p2) {
  return gpmf_raw("PMOD", 'L', 4, 3, Be().u32(p0).u32(p1).u32(p2));
}
inline Bytes prjt(std::string_view text) { return gpmf_text("PRJT", text); }
inline Bytes gpmf_angle(std::string_view key, double degrees) {
  return gpmf_raw(key, 'd', 8, 1, Be().u64(std::bit_cast<std::uint64_t>(degrees)));
}
// The moov's "udta" holding a "GPMF" box with the stream.
template <class... Parts>
Bytes gpmf_udta(const Parts&... parts) { return box("udta", box("GPMF", parts...)); }

// --- Garmin VIRB ----------------------------------------------------------------------------

inline Bytes virb_model_box(std::string_view text) { return box("uuid", Be().str(text)); }
inline Bytes vrin_box(std::uint32_t value) { return box("vrin", Be().u32(value)); }
// "calp" stating `count` values and holding `values` (little-endian doubles).
inline Bytes calp_box(const std::vector<double>& values, std::uint32_t count) {
  Be b;
  b.u32(0).u32(count);
  for (double v : values) b.le32(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v)))
                           .le32(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v) >> 32));
  return box("calp", b);
}
inline Bytes calp_box(const std::vector<double>& values) {
  return calp_box(values, static_cast<std::uint32_t>(values.size()));
}
inline constexpr std::string_view kVirbModel = "VIRBactioncamera360_a_b_c_d_e_SERIAL42_g_CLIP7";

// --- Insta360 trailer -------------------------------------------------------------------------

inline constexpr std::string_view kInstaMagic = "8db42d694ccc418790edff439fe026bf";

// A trailer: the body, the trailer size (counted over the whole trailer unless given), a
// further value and the magic.
inline Bytes insta_lens_trailer(const Bytes& body, std::uint32_t size = 0, std::uint32_t further = 7) {
  const std::uint32_t total = size != 0 ? size : static_cast<std::uint32_t>(body.size() + 8 + kInstaMagic.size());
  return concat(body, Be().le32(total).le32(further).str(kInstaMagic));
}

// Text runs as the camera stores them: each between NUL-padded binary bytes.
inline Bytes insta_body(std::initializer_list<std::string_view> texts) {
  Be b;
  b.u8(0x01).u8(0xfe).u8(0);
  for (auto t : texts) b.str(t).u8(0).u8(0x80).u8(0);
  return b;
}

// Numbers joined by "_", each in its shortest round-tripping form.
inline std::string underscore_join(const std::vector<double>& values) {
  return fmt::format("{}", fmt::join(values, "_"));
}

// --- movies ---------------------------------------------------------------------------------

// ftyp, mdat and a moov of the given children.
template <class... Children>
Bytes movie(const Children&... children) {
  return concat(ftyp(), box("mdat", Be().zeros(16)), box("moov", mvhd_v0(0, 0, 600, 600), children...));
}

}  // namespace datasource::testing
