/*
 * Checks the embedded overlay font bytes. It looks for the TrueType version word at offset 0,
 * walks the table directory of 16-byte entries after the 12-byte header to find the "head" table,
 * and reads that table's units-per-em field at offset 18. It also checks that the data starts on a
 * 16-byte boundary.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "present/overlay/overlay_font.h"

namespace present {
namespace {

// Reads a big-endian 32-bit word at the offset; callers check the bounds first.
std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) << 24 | static_cast<std::uint32_t>(d[at + 1]) << 16 |
         static_cast<std::uint32_t>(d[at + 2]) << 8 | d[at + 3];
}

// The embedded file is a TrueType font with 2048 units per em, as Hack is.
TEST(OverlayFont, EmbeddedDataIsTheTrueTypeFont) {
  const std::span<const std::uint8_t> d = overlay_font_data();
  ASSERT_GT(d.size(), 12u);
  EXPECT_EQ(be32(d, 0), 0x00010000u);
  // The table count is big-endian in bytes 4 and 5.
  const std::size_t tables = static_cast<std::size_t>(d[4]) << 8 | d[5];
  std::size_t head = 0;
  for (std::size_t k = 0; k < tables; ++k) {
    const std::size_t entry = 12 + 16 * k;
    ASSERT_LE(entry + 16, d.size());
    // Each entry holds a 4-byte tag, then a checksum, then the table's offset at +8.
    if (std::string_view(reinterpret_cast<const char*>(d.data() + entry), 4) == "head") head = be32(d, entry + 8);
  }
  ASSERT_NE(head, 0u);
  ASSERT_LE(head + 20, d.size());
  EXPECT_EQ(static_cast<unsigned>(d[head + 18]) << 8 | d[head + 19], 2048u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d.data()) % 16, 0u);
}

}  // namespace
}  // namespace present
