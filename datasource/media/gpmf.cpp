/*
 * Walks GPMF key-length-value streams and decodes numeric payloads into doubles. The walk keeps no
 * state beyond its arguments: each call bounds every read by the view it was given, calls the
 * visitor on an element before descending into a type-0 payload, and uses the depth argument to
 * cap recursion.
 */
#include "datasource/media/gpmf.h"

#include <bit>
#include <cstring>

namespace datasource {

void walk_gpmf(ByteView bytes, const GpmfVisitor& visit, int depth) {
  if (depth >= kMaxGpmfDepth) return;
  std::size_t pos = 0;
  // pos never exceeds bytes.size(), so the difference cannot wrap; a whole 8-byte header must
  // remain to go on.
  while (bytes.size() - pos >= 8) {
    GpmfElement element;
    element.key = FourCC::at(bytes.data() + pos);
    element.type = bytes[pos + 4];
    element.structure_size = bytes[pos + 5];
    element.repeat = static_cast<std::uint16_t>((bytes[pos + 6] << 8) | bytes[pos + 7]);
    element.depth = depth;
    // At most 255 × 65535 bytes, computed in size_t so it cannot overflow; e.g. size 4 and repeat
    // 3 give 12.
    const std::size_t length = std::size_t{element.structure_size} * element.repeat;
    if (length > bytes.size() - pos - 8) return;
    element.payload = bytes.subspan(pos + 8, length);
    visit(element);
    if (element.type == 0) walk_gpmf(element.payload, visit, depth + 1);
    // Rounds up to a multiple of 4, so a 5-byte payload occupies 8 bytes.
    const std::size_t padded = (length + 3) / 4 * 4;
    // The padding of the last element may be missing; the loop check then ends the walk.
    if (padded > bytes.size() - pos - 8) return;
    pos += 8 + padded;
  }
}

namespace {

template <class T>
double value_at(const std::uint8_t* p) {
  std::uint64_t raw = 0;
  // Assembles the bytes most significant first, i.e. big-endian.
  for (std::size_t i = 0; i < sizeof(T); ++i) raw = (raw << 8) | p[i];
  if constexpr (std::is_same_v<T, float>) {
    return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
  } else {
    using U = std::make_unsigned_t<T>;
    // Casting through the unsigned type of the same width keeps only the low bits, so the byte
    // 0xFF read as int8_t gives -1.
    return static_cast<double>(static_cast<T>(static_cast<U>(raw)));
  }
}

template <class T>
std::vector<double> decode_as(ByteView payload) {
  std::vector<double> values;
  values.reserve(payload.size() / sizeof(T));
  for (std::size_t i = 0; i + sizeof(T) <= payload.size(); i += sizeof(T)) values.push_back(value_at<T>(payload.data() + i));
  return values;
}

}  // namespace

std::optional<std::vector<double>> decode_gpmf_values(std::uint8_t type, ByteView payload) {
  switch (type) {
    case 'b': return decode_as<std::int8_t>(payload);
    case 'B': return decode_as<std::uint8_t>(payload);
    case 's': return decode_as<std::int16_t>(payload);
    case 'S': return decode_as<std::uint16_t>(payload);
    case 'l': return decode_as<std::int32_t>(payload);
    case 'L': return decode_as<std::uint32_t>(payload);
    case 'f': return decode_as<float>(payload);
    default: return std::nullopt;
  }
}

}  // namespace datasource
