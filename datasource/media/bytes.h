#pragma once
// Byte spans and bounds-checked big-endian reads shared by the media-file readers.
// Every read names an offset into a span and gives nothing when the bytes are not there,
// so no reader of untrusted data can step outside its buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace datasource {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Unsigned big-endian number of `width` bytes (1 to 8) at `offset`, or nothing when the span is
// too short.
inline std::optional<std::uint64_t> read_be(ByteView bytes, std::size_t offset, std::size_t width) {
  if (offset > bytes.size() || bytes.size() - offset < width) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v = (v << 8) | bytes[offset + i];
  return v;
}

// Unsigned little-endian number of `width` bytes (1 to 8) at `offset`, or nothing when the span
// is too short.
inline std::optional<std::uint64_t> read_le(ByteView bytes, std::size_t offset, std::size_t width) {
  if (offset > bytes.size() || bytes.size() - offset < width) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = (v << 8) | bytes[offset + i];
  return v;
}

inline std::optional<std::uint16_t> read_u16(ByteView bytes, std::size_t offset) {
  auto v = read_be(bytes, offset, 2);
  if (!v) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

inline std::optional<std::uint32_t> read_u32(ByteView bytes, std::size_t offset) {
  auto v = read_be(bytes, offset, 4);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

inline std::optional<std::uint64_t> read_u64(ByteView bytes, std::size_t offset) { return read_be(bytes, offset, 8); }

// The bytes from `offset` to the end, or an empty span when the offset lies past the end.
inline ByteView tail_from(ByteView bytes, std::size_t offset) {
  return offset >= bytes.size() ? ByteView{} : bytes.subspan(offset);
}

// Four raw bytes naming a box or a sample entry. Compared byte for byte, case-sensitive.
struct FourCC {
  std::array<std::uint8_t, 4> bytes{};

  constexpr FourCC() = default;
  // From a four-letter literal such as "moov".
  constexpr FourCC(const char (&s)[5])
      : bytes{static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]), static_cast<std::uint8_t>(s[2]),
              static_cast<std::uint8_t>(s[3])} {}
  static FourCC at(const std::uint8_t* p) {
    FourCC c;
    for (int i = 0; i < 4; ++i) c.bytes[i] = p[i];
    return c;
  }
  std::uint32_t value() const {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
  }
  // The four bytes as text (for logs and tests; bytes outside ASCII stay as they are).
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }

  friend constexpr bool operator==(const FourCC&, const FourCC&) = default;
};

// Adds without wrapping: the largest u64 when the sum would overflow.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace datasource
