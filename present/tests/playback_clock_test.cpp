#include "present/playback/playback_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace std::chrono_literals;
using present::PlaybackClock;

const present::SteadyInstant t0{std::chrono::seconds(1000)};

TEST(PlaybackClock, PausedHoldsAndPlayingMovesAtTheRate) {
  PlaybackClock clock;
  clock.base = 100.0;
  EXPECT_EQ(clock.now(t0 + 5s), 100.0);
  clock.play(t0);
  EXPECT_DOUBLE_EQ(clock.now(t0 + 2500ms), 102.5);
  clock.set_rate(2.0, t0 + 1s);
  EXPECT_DOUBLE_EQ(clock.now(t0 + 2s), 103.0);
  clock.pause(t0 + 3s);
  EXPECT_DOUBLE_EQ(clock.now(t0 + 60s), 105.0);
  clock.pause(t0 + 70s);  // already paused: nothing
  EXPECT_DOUBLE_EQ(clock.base, 105.0);
}

TEST(PlaybackClock, PlayWhilePlayingKeepsTheAnchor) {
  PlaybackClock clock;
  clock.play(t0);
  clock.play(t0 + 10s);
  EXPECT_EQ(clock.anchor, t0);
}

TEST(PlaybackClock, NegativeOrNotANumberRateIsZero) {
  for (double r : {-1.0, std::nan("")}) {
    PlaybackClock clock;
    clock.play(t0);
    clock.set_rate(r, t0);
    EXPECT_EQ(clock.rate, 0.0);
    EXPECT_EQ(clock.now(t0 + 10s), 0.0);
  }
}

TEST(PlaybackClock, SeekGridRoundsHalvesAwayAndSaturates) {
  EXPECT_EQ(present::snap_to_seek_grid(1.0), 1.0);
  EXPECT_EQ(present::snap_to_seek_grid(0.5 / 90000.0), 1.0 / 90000.0);
  EXPECT_EQ(present::snap_to_seek_grid(-0.5 / 90000.0), -1.0 / 90000.0);
  EXPECT_EQ(present::snap_to_seek_grid(std::nan("")), 0.0);
  EXPECT_EQ(present::snap_to_seek_grid(std::numeric_limits<double>::infinity()),
            9223372036854775807.0 / 90000.0);
}

}  // namespace
