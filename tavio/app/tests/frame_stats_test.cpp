#include <gtest/gtest.h>

#include "tavio/app/core/frame_stats.h"

namespace tavio {
namespace {

TEST(FrameTimesTest, RateOverTheLastSecond) {
  FrameTimes times;
  EXPECT_EQ(times.rate(), 0.0);
  times.push(0.0);
  EXPECT_EQ(times.rate(), 0.0);
  for (double t : {0.25, 0.5, 0.75, 1.0}) times.push(t);
  EXPECT_DOUBLE_EQ(times.rate(), 4.0);
  // Frames more than a second old leave the ring.
  times.push(1.5);
  EXPECT_EQ(times.times().front(), 0.5);
  EXPECT_DOUBLE_EQ(times.rate(), 3.0);
}

TEST(FrameTimesTest, FramesAtOneInstantGiveNoRate) {
  FrameTimes times;
  times.push(2.0);
  times.push(2.0);
  EXPECT_EQ(times.rate(), 0.0);
}

}  // namespace
}  // namespace tavio
