#pragma once
// Builds ISO base media boxes byte by byte for tests: well-formed movies, vendor boxes and
// deliberately broken ones. Numbers are written big-endian unless a writer says otherwise.
//
//   auto file = concat(box("ftyp", Be().fourcc("isom").u32(0)),
//                      box("moov", mvhd_v0(...), trak_box(...)));

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace datasource::testing {

using Bytes = std::vector<std::uint8_t>;

// Appends numbers and bytes; converts to Bytes where a part is expected.
class Be {
 public:
  Be& u8(std::uint8_t v) { b_.push_back(v); return *this; }
  Be& u16(std::uint16_t v) { return n(v, 2); }
  Be& u24(std::uint32_t v) { return n(v, 3); }
  Be& u32(std::uint32_t v) { return n(v, 4); }
  Be& u64(std::uint64_t v) { return n(v, 8); }
  Be& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Be& le16(std::uint16_t v) { return le(v, 2); }
  Be& le32(std::uint32_t v) { return le(v, 4); }
  Be& fourcc(std::string_view s) { return str(s.substr(0, 4)); }
  Be& str(std::string_view s) { b_.insert(b_.end(), s.begin(), s.end()); return *this; }
  Be& bytes(std::span<const std::uint8_t> s) { b_.insert(b_.end(), s.begin(), s.end()); return *this; }
  Be& zeros(std::size_t count) { b_.insert(b_.end(), count, 0); return *this; }
  std::size_t size() const { return b_.size(); }
  const Bytes& data() const { return b_; }
  operator Bytes() const { return b_; }

 private:
  Be& n(std::uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Be& le(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes b_;
};

// The bytes as the text a file writer takes.
inline std::string as_file(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline void append_part(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }
inline void append_part(Bytes& out, const Be& part) { append_part(out, part.data()); }

template <class... Parts>
Bytes concat(const Parts&... parts) {
  Bytes out;
  (append_part(out, parts), ...);
  return out;
}

// A box with a 32-bit size around the concatenated parts.
template <class... Parts>
Bytes box(std::string_view type, const Parts&... parts) {
  Bytes payload = concat(parts...);
  return concat(Be().u32(static_cast<std::uint32_t>(payload.size() + 8)).fourcc(type), payload);
}

// A box with size 1 and a 64-bit size.
template <class... Parts>
Bytes large_box(std::string_view type, const Parts&... parts) {
  Bytes payload = concat(parts...);
  return concat(Be().u32(1).fourcc(type).u64(payload.size() + 16), payload);
}

// A header declaring `size` (which may be wrong on purpose) followed by the parts.
template <class... Parts>
Bytes raw_box(std::uint32_t size, std::string_view type, const Parts&... parts) {
  return concat(Be().u32(size).fourcc(type), parts...);
}

// A full box: version, flags, then the parts.
template <class... Parts>
Bytes full_box(std::string_view type, std::uint8_t version, std::uint32_t flags, const Parts&... parts) {
  return box(type, Be().u8(version).u24(flags), parts...);
}

// --- movie structure --------------------------------------------------------------------

inline Bytes ftyp(std::string_view major = "isom", std::initializer_list<std::string_view> compatible = {"isom"}) {
  Be b;
  b.fourcc(major).u32(0x200);
  for (auto c : compatible) b.fourcc(c);
  return box("ftyp", b);
}

inline Bytes mvhd_v0(std::uint32_t creation, std::uint32_t modification, std::uint32_t timescale,
                     std::uint32_t duration) {
  return full_box("mvhd", 0, 0, Be().u32(creation).u32(modification).u32(timescale).u32(duration).zeros(80));
}

inline Bytes mvhd_v1(std::uint64_t creation, std::uint64_t modification, std::uint32_t timescale,
                     std::uint64_t duration) {
  return full_box("mvhd", 1, 0, Be().u64(creation).u64(modification).u32(timescale).u64(duration).zeros(80));
}

// The 3×3 matrix of a track header; a, b, c, d in 16.16 fixed point.
struct Matrix {
  std::int32_t a = 0x10000, b = 0, c = 0, d = 0x10000;
};
inline Matrix rotation_matrix(int degrees) {
  constexpr std::int32_t one = 0x10000;
  switch (degrees) {
    case 90: return {0, one, -one, 0};
    case 180: return {-one, 0, 0, -one};
    case 270: return {0, -one, one, 0};
    default: return {};
  }
}

inline Be matrix_bytes(const Matrix& m) {
  Be b;
  b.i32(m.a).i32(m.b).u32(0).i32(m.c).i32(m.d).u32(0).u32(0).u32(0).u32(0x40000000);
  return b;
}

inline Bytes tkhd_v0(std::uint32_t creation, std::uint32_t modification, Matrix m = {}, std::uint32_t width = 0,
                     std::uint32_t height = 0) {
  // creation, modification, track id, reserved, duration, 8 reserved, layer, group, volume, reserved
  return full_box("tkhd", 0, 3,
                  Be().u32(creation).u32(modification).u32(1).u32(0).u32(0).zeros(8).u16(0).u16(0).u16(0).u16(0),
                  matrix_bytes(m), Be().u32(width << 16).u32(height << 16));
}

inline Bytes tkhd_v1(std::uint64_t creation, std::uint64_t modification, Matrix m = {}) {
  return full_box("tkhd", 1, 3,
                  Be().u64(creation).u64(modification).u32(1).u32(0).u64(0).zeros(8).u16(0).u16(0).u16(0).u16(0),
                  matrix_bytes(m), Be().u32(0).u32(0));
}

inline Bytes mdhd_v0(std::uint32_t timescale, std::uint32_t duration) {
  return full_box("mdhd", 0, 0, Be().u32(0).u32(0).u32(timescale).u32(duration).u16(0x55c4).u16(0));
}

inline Bytes mdhd_v1(std::uint32_t timescale, std::uint64_t duration) {
  return full_box("mdhd", 1, 0, Be().u64(0).u64(0).u32(timescale).u64(duration).u16(0x55c4).u16(0));
}

// `hdlr` with the raw name bytes after the 24 fixed bytes of the payload.
inline Bytes hdlr(std::string_view handler, std::string_view name_bytes) {
  return full_box("hdlr", 0, 0, Be().u32(0).fourcc(handler).zeros(12).str(name_bytes));
}

// A visual sample entry of `code` with a picture size.
inline Bytes visual_entry(std::string_view code, std::uint16_t width, std::uint16_t height) {
  return box(code, Be().zeros(6).u16(1).zeros(16).u16(width).u16(height).u32(0x00480000).u32(0x00480000).u32(0)
                       .u16(1).zeros(32).u16(0x18).u16(0xffff));
}

inline Bytes audio_entry(std::string_view code) {
  return box(code, Be().zeros(6).u16(1).zeros(8).u16(2).u16(16).u16(0).u16(0).u32(48000u << 16));
}

// A time-code sample entry.
inline Bytes tmcd_entry(std::uint32_t flags, std::uint32_t timescale, std::uint32_t frame_duration,
                        std::uint8_t frames) {
  return box("tmcd", Be().zeros(6).u16(1).u32(0).u32(flags).u32(timescale).u32(frame_duration).u8(frames).u8(0));
}

template <class... Entries>
Bytes stsd(const Entries&... entries) {
  return full_box("stsd", 0, 0, Be().u32(sizeof...(Entries)), entries...);
}

inline Bytes stts(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries) {
  Be b;
  b.u32(static_cast<std::uint32_t>(entries.size()));
  for (auto [count, delta] : entries) b.u32(count).u32(delta);
  return full_box("stts", 0, 0, b);
}

inline Bytes stsz_uniform(std::uint32_t size, std::uint32_t count) {
  return full_box("stsz", 0, 0, Be().u32(size).u32(count));
}

inline Bytes stsz_table(const std::vector<std::uint32_t>& sizes) {
  Be b;
  b.u32(0).u32(static_cast<std::uint32_t>(sizes.size()));
  for (auto s : sizes) b.u32(s);
  return full_box("stsz", 0, 0, b);
}

inline Bytes stco(const std::vector<std::uint32_t>& offsets) {
  Be b;
  b.u32(static_cast<std::uint32_t>(offsets.size()));
  for (auto o : offsets) b.u32(o);
  return full_box("stco", 0, 0, b);
}

inline Bytes co64(const std::vector<std::uint64_t>& offsets) {
  Be b;
  b.u32(static_cast<std::uint32_t>(offsets.size()));
  for (auto o : offsets) b.u64(o);
  return full_box("co64", 0, 0, b);
}

inline Bytes stsc(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> pairs) {
  Be b;
  b.u32(static_cast<std::uint32_t>(pairs.size()));
  for (auto [first, per] : pairs) b.u32(first).u32(per).u32(1);
  return full_box("stsc", 0, 0, b);
}

// trak > mdia > (mdhd, hdlr, minf > stbl > children) with an optional tkhd before mdia.
template <class... StblParts>
Bytes trak_box(const Bytes& tkhd, const Bytes& mdhd, const Bytes& hdlr_box, const StblParts&... stbl_parts) {
  return box("trak", tkhd, box("mdia", mdhd, hdlr_box, box("minf", box("stbl", stbl_parts...))));
}

// QuickTime metadata: `keys` with "mdta" names and `ilst` items.
inline Bytes keys_box(std::initializer_list<std::string_view> names) {
  Be b;
  b.u32(static_cast<std::uint32_t>(names.size()));
  for (auto n : names) b.u32(static_cast<std::uint32_t>(n.size() + 8)).fourcc("mdta").str(n);
  return full_box("keys", 0, 0, b);
}

// One `ilst` item for key number `index` holding a `data` box of the given type indicator.
inline Bytes ilst_item(std::uint32_t index, std::uint32_t type, const Bytes& value) {
  Bytes data = box("data", Be().u32(type).u32(0), value);
  return concat(Be().u32(static_cast<std::uint32_t>(data.size() + 8)).u32(index), data);
}

inline Bytes text_value(std::string_view text) { return Be().str(text); }

}  // namespace datasource::testing
