#include <gtest/gtest.h>

#include "engine/frame.h"

namespace engine {
namespace {

TEST(PixelFormat, DebugTextsNumbersAndSampleSizes) {
  struct Case {
    PixelFormat format;
    const char* text;
    int number;
    std::uint32_t bytes;
  } cases[] = {
      {PixelFormat::Nv12, "Nv12", 0, 1},
      {PixelFormat::Nv12FullRange, "Nv12FullRange", 1, 1},
      {PixelFormat::P010, "P010", 2, 2},
      {PixelFormat::StillYCbCr8, "StillYCbCr8", 3, 1},
      // YUY2 with its first character lowest is shown in decimal, not as characters.
      {PixelFormat::other(0x32595559), "Other(844715353)", 4, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.format.debug_text(), c.text);
    EXPECT_EQ(c.format.number(), c.number);
    EXPECT_EQ(c.format.bytes_per_sample(), c.bytes) << c.text;
  }
  EXPECT_NE(PixelFormat::other(1), PixelFormat::other(2));
}

}  // namespace
}  // namespace engine
