/*
 * Tests for Texture: creation limits, the row-stride and length checks in write, round trips
 * through read_pixels for plain and render-target textures, padded readback rows, and per-format
 * pixel sizes. Each test makes its own device with make_device and asserts it exists before any GL
 * work.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "gpu/readback.h"
#include "gpu/tests/gl_test_support.h"
#include "gpu/texture.h"

namespace gpu {
namespace {

using testing::make_device;

TEST(TextureTest, RejectsEmptyAndOversizedTextures) {
  auto device = make_device();
  ASSERT_TRUE(device);
  // One past the device limit, so create's upper-bound check refuses it, while the 0×10 and 10×0
  // cases hit the zero checks.
  const uint32_t too_big = static_cast<uint32_t>(device->max_texture_size()) + 1;
  struct Case {
    uint32_t w, h;
  };
  for (const Case c : {Case{0, 10}, Case{10, 0}, Case{too_big, 1}}) {
    auto texture = Texture::create(*device, {"mf-y", c.w, c.h, TextureFormat::R8, false});
    ASSERT_FALSE(texture.ok());
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // create's size-message prefix.
    EXPECT_EQ(texture.error().rfind("gpu: texture \"mf-y\" cannot be ", 0), 0u) << texture.error();
  }
}

TEST(TextureTest, WriteChecksRowLengthAndSize) {
  auto device = make_device();
  ASSERT_TRUE(device);
  auto texture = Texture::create(*device, {"mf-cbcr", 3, 2, TextureFormat::RG8, false});
  ASSERT_TRUE(texture.ok());
  std::vector<uint8_t> bytes(12, 7);
  EXPECT_FALSE((*texture)->write(bytes, 5).ok());   // fewer bytes than a row needs
  EXPECT_FALSE((*texture)->write(bytes, 7).ok());   // not a whole number of pixels
  // RG8 at width 3 uses 6 bytes a row, so needed is 6 × (2 − 1) + 6 = 12; 11 bytes fail here and
  // all 12 pass next.
  EXPECT_FALSE((*texture)->write(std::span(bytes).first(11), 6).ok());
  EXPECT_TRUE((*texture)->write(bytes, 6).ok());
  // The last row needs no padding after it.
  std::vector<uint8_t> padded(8 + 6, 1);
  // With a stride of 8, needed is 8 × 1 + 6 = 14, exactly the padded buffer's size.
  EXPECT_TRUE((*texture)->write(padded, 8).ok());
}

TEST(TextureTest, PlainTextureReadsBackAsWritten) {
  auto device = make_device();
  ASSERT_TRUE(device);
  auto texture = Texture::create(*device, {"still-y", 5, 3, TextureFormat::R8, false});
  ASSERT_TRUE(texture.ok());
  std::vector<uint8_t> bytes(15);
  // Values 1 to 15 are all distinct, so any swapped row or shifted byte changes the comparison.
  std::iota(bytes.begin(), bytes.end(), 1);
  ASSERT_TRUE((*texture)->write(bytes, 5).ok());
  auto back = read_pixels(*device, **texture);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, bytes);
}

TEST(TextureTest, RenderTargetKeepsTopRowFirstThroughWriteAndRead) {
  auto device = make_device();
  ASSERT_TRUE(device);
  auto texture = Texture::create(*device, {"tavio-offscreen", 3, 4, TextureFormat::BGRA8, true});
  ASSERT_TRUE(texture.ok());
  std::vector<uint8_t> bytes(3 * 4 * 4);
  std::iota(bytes.begin(), bytes.end(), 0);
  // Render targets are uploaded row by row in reversed GL order; equality after readback shows
  // write and read_pixels agree on top-row-first order.
  ASSERT_TRUE((*texture)->write(bytes, 12).ok());
  auto back = read_pixels(*device, **texture);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, bytes);
}

TEST(TextureTest, ReadbackPadsRowsToTheAskedLength) {
  // A 10-pixel-wide target read with rows of 256 bytes: 40 used, the rest zero.
  auto device = make_device();
  ASSERT_TRUE(device);
  auto texture = Texture::create(*device, {"capture", 10, 3, TextureFormat::BGRA8, true});
  ASSERT_TRUE(texture.ok());
  std::vector<uint8_t> bytes(10 * 3 * 4);
  // i % 251 + 1 stays in 1..251 and is never zero, so data bytes cannot be confused with the zero
  // padding after byte 40.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251 + 1);
  ASSERT_TRUE((*texture)->write(bytes, 40).ok());
  auto back = read_pixels(*device, **texture, 256);
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back->size(), 256u * 3u);
  for (size_t row = 0; row < 3; ++row) {
    for (size_t i = 0; i < 256; ++i) {
      const uint8_t expected = i < 40 ? bytes[row * 40 + i] : 0;
      ASSERT_EQ((*back)[row * 256 + i], expected) << "row " << row << " byte " << i;
    }
  }
  // 39 is shorter than the 40 bytes a row uses, and 42 is not a multiple of the 4-byte pixel;
  // read_pixels refuses both.
  EXPECT_FALSE(read_pixels(*device, **texture, 39).ok());
  EXPECT_FALSE(read_pixels(*device, **texture, 42).ok());
}

TEST(TextureTest, FormatsHaveTheirPixelSizes) {
  struct Case {
    TextureFormat format;
    size_t bytes;
  };
  for (const Case c : {Case{TextureFormat::R8, 1}, Case{TextureFormat::RG8, 2}, Case{TextureFormat::R16, 2},
                       Case{TextureFormat::RG16, 4}, Case{TextureFormat::RGBA8, 4}, Case{TextureFormat::BGRA8, 4}}) {
    // The format's name is streamed so that a failure says which format was wrong.
    EXPECT_EQ(bytes_per_pixel(c.format), c.bytes) << format_name(c.format);
  }
}

}  // namespace
}  // namespace gpu
