/*
 * Decodes protocol-buffers wire data from a byte view. read_varint decodes keys and varint values,
 * and next_proto_field uses it to split off one field at a cursor that the caller keeps.
 * proto_fixed_values calls next_proto_field until it fails and collects only the fixed64 and
 * fixed32 values. The little-endian assembly and the float widening serve both the fixed-width
 * fields and dji_floats_to_f64.
 */
#include "datasource/media/proto_wire.h"

#include <bit>

namespace datasource {

namespace {

// Builds the value from the highest byte down, so the byte at `offset` is the least significant:
// bytes 01 02 with width 2 give 0x0201. Every caller first checks that `offset + width` fits in
// the bytes.
std::uint64_t le_at(ByteView bytes, std::size_t offset, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = (v << 8) | bytes[offset + i];
  return v;
}

double f32_at(ByteView bytes, std::size_t offset) {
  return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(le_at(bytes, offset, 4))));
}

}  // namespace

std::optional<std::pair<std::uint64_t, std::size_t>> read_varint(ByteView bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 10 && i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (i == 9) {
      // The tenth byte holds bit 63 only and cannot continue.
      if (b & 0x80) return std::nullopt;
      return std::pair{value | (std::uint64_t{b & 1u} << 63), i + 1};
    }
    // Each byte adds 7 bits, lowest group first: bytes 0x96 0x01 give 0x16 | (1 << 7) = 150, using
    // 2 bytes.
    value |= std::uint64_t{b & 0x7fu} << (7 * i);
    if ((b & 0x80) == 0) return std::pair{value, i + 1};
  }
  // Reached on empty input, or when the bytes end while the continuation bit is still set.
  return std::nullopt;
}

std::optional<ProtoField> next_proto_field(ByteView message, std::size_t& pos) {
  if (pos >= message.size()) return std::nullopt;
  auto key = read_varint(message.subspan(pos));
  if (!key) return std::nullopt;
  std::size_t at = pos + key->second;
  ProtoField field;
  // The key's low 3 bits are the wire type and the rest is the field number, so key 0x08 is field
  // 1 with wire type 0.
  field.number = key->first >> 3;
  const std::size_t left = message.size() - at;
  switch (key->first & 7) {
    case 0: {
      auto v = read_varint(message.subspan(at));
      if (!v) return std::nullopt;
      field.value = v->first;
      at += v->second;
      break;
    }
    case 1:
      if (left < 8) return std::nullopt;
      field.value = ProtoFixed64{std::bit_cast<double>(le_at(message, at, 8))};
      at += 8;
      break;
    case 2: {
      auto length = read_varint(message.subspan(at));
      if (!length) return std::nullopt;
      at += length->second;
      // The length is compared with the bytes left instead of computing at + length, so a huge
      // length cannot overflow the sum.
      if (length->first > message.size() - at) return std::nullopt;
      field.value = message.subspan(at, static_cast<std::size_t>(length->first));
      at += static_cast<std::size_t>(length->first);
      break;
    }
    case 5:
      if (left < 4) return std::nullopt;
      field.value = ProtoFixed32{f32_at(message, at)};
      at += 4;
      break;
    default:
      return std::nullopt;
  }
  // `pos` moves only after the whole field has been read; on failure it stays on the field's key.
  pos = at;
  return field;
}

std::vector<double> proto_fixed_values(ByteView message) {
  std::vector<double> values;
  std::size_t pos = 0;
  while (auto field = next_proto_field(message, pos)) {
    if (auto* f64 = std::get_if<ProtoFixed64>(&field->value)) values.push_back(f64->value);
    if (auto* f32 = std::get_if<ProtoFixed32>(&field->value)) values.push_back(f32->value);
  }
  return values;
}

std::vector<double> dji_floats_to_f64(ByteView bytes) {
  std::vector<double> values;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) values.push_back(f32_at(bytes, i));
  return values;
}

}  // namespace datasource
