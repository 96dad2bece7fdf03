/*
 * Tests overlay_scale_for_frame, which turns an OverlayScale setting into the factor for one frame
 * from the frame height, the available height and a line count. A fixed factor is used unclamped
 * unless it is zero, negative, NaN or infinite, in which case it gives 1. Automatic scaling
 * follows the frame height over 1080 up to 2, never grows a frame under 1080 past 1, shrinks when
 * the lines need more than the available height, and never goes below 0.25.
 */
#include <gtest/gtest.h>

#include <limits>

#include "present/overlay/overlay_scale.h"

namespace present {
namespace {

TEST(OverlayScaleForFrame, Fixed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float bad : {0.0f, -2.0f, nan, inf}) {
    EXPECT_EQ(overlay_scale_for_frame(OverlayScale::fixed(bad), 1080, 1080, 4), 1.0f) << bad;
  }
  EXPECT_EQ(overlay_scale_for_frame(OverlayScale::fixed(3.5f), 1080, 100, 40), 3.5f);  // never clamped
  EXPECT_EQ(overlay_scale_for_frame(OverlayScale::fixed(0.1f), 1080, 100, 40), 0.1f);
}

TEST(OverlayScaleForFrame, Auto) {
  struct Case {
    std::uint32_t frame, available;
    std::uint64_t lines;
    float scale;
  };
  for (const Case& c : {
           // 2160 / 1080 = 2; 4320 would be 4 but stops at the cap of 2.
           Case{2160, 100000, 0, 2.0f},            // no lines: the block is 1
           Case{1080, 400, 10, 400.0f / 856.0f},  // about 0.467
           Case{720, 5000, 3, 1.0f},               // small pictures never grow past 1
           Case{1620, 5000, 3, 1.5f},
           Case{4320, 100000, 3, 2.0f},
           Case{1080, 10, 3, 0.25f},
           Case{0, 0, 0, 0.25f},
           Case{1080, 1080, std::numeric_limits<std::uint64_t>::max(), 0.25f},
       }) {
    // An empty frame and the largest line count both fall to the 0.25 floor rather than to zero or
    // an overflow.
    EXPECT_FLOAT_EQ(overlay_scale_for_frame(OverlayScale::automatic(), c.frame, c.available, c.lines), c.scale)
        << c.frame << " " << c.available << " " << c.lines;
  }
  EXPECT_NEAR(overlay_scale_for_frame(OverlayScale::automatic(), 1080, 400, 10), 0.467f, 0.001f);
}

}  // namespace
}  // namespace present
