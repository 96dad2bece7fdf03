/*
 * Little-endian loads and appends for zip fields, with the record signatures, fixed sizes and
 * method codes. The loads read through a raw pointer with no bounds check, so every caller must
 * already know that the 2 or 4 bytes lie inside its buffer.
 */
#pragma once
// Record signatures, fixed sizes and little-endian field access shared by the zip reader and
// writer.

#include <cstdint>
#include <vector>

namespace datasource::zipfmt {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;

// Fixed parts only; the variable name, extra and comment fields follow each record and are counted
// separately.
inline constexpr std::uint64_t kLocalHeaderSize = 30;
inline constexpr std::uint64_t kCentralHeaderSize = 46;
inline constexpr std::uint64_t kEndRecordSize = 22;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;

inline std::uint16_t load_u16(const std::uint8_t* p) {
  // Low byte first: the bytes 0x34, 0x12 load as 0x1234.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t load_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void append_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Shifts of 0, 8, 16 and 24 push the low byte first, matching load_u32.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace datasource::zipfmt
