/*
 * Proto appends protocol-buffers fields to one buffer through chained calls. Each call writes a
 * key varint (the field number shifted left by three, ORed with the wire type) and then the
 * payload. Fixed-width values go out little-endian. The builder converts to Bytes once the message
 * is complete.
 */
#pragma once
// Writes protocol-buffers messages for tests: varint, fixed and length-delimited fields.
//
//   Bytes lens = Proto().f32(1, 812.5f).f32(2, 812.5f).packed(22, {0.1f, 0.2f});

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "datasource/tests/support/box_builder.h"

namespace datasource::testing {

// Writes seven bits per byte, lowest group first, with the high bit set on every byte but the
// last; 300 becomes 0xAC 0x02.
inline void put_varint(Bytes& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

class Proto {
 public:
  Proto& varint(std::uint64_t field, std::uint64_t v) { key(field, 0); put_varint(b_, v); return *this; }
  Proto& f64(std::uint64_t field, double v) { key(field, 1); le(std::bit_cast<std::uint64_t>(v), 8); return *this; }
  Proto& f32(std::uint64_t field, float v) { key(field, 5); le(std::bit_cast<std::uint32_t>(v), 4); return *this; }
  Proto& bytes(std::uint64_t field, const Bytes& v) {
    key(field, 2);
    put_varint(b_, v.size());
    b_.insert(b_.end(), v.begin(), v.end());
    return *this;
  }
  Proto& text(std::uint64_t field, std::string_view v) { return bytes(field, Bytes(v.begin(), v.end())); }
  // All floats go into one length-delimited field of four little-endian bytes each, so two values
  // give a length of 8.
  Proto& packed(std::uint64_t field, std::initializer_list<float> values) {
    Bytes raw;
    for (float f : values) {
      const auto u = std::bit_cast<std::uint32_t>(f);
      for (int i = 0; i < 4; ++i) raw.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    return bytes(field, raw);
  }
  // A key of any wire type, with nothing after it.
  Proto& key(std::uint64_t field, int wire_type) { put_varint(b_, (field << 3) | static_cast<unsigned>(wire_type)); return *this; }
  operator Bytes() const { return b_; }

 private:
  void le(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  Bytes b_;
};

}  // namespace datasource::testing
