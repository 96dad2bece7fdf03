/*
 * Tests PlaybackClock, whose position holds at `base` while paused and moves at `rate` from
 * `anchor` while playing, together with the seek-grid helpers. Every instant is an offset from the
 * fixed t0, so no result depends on the real clock.
 */
#include "present/playback/playback_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace std::chrono_literals;
using present::PlaybackClock;

const present::SteadyInstant t0{std::chrono::seconds(1000)};

// Playing from t0 and changing the rate to 2 at 1 s rebases the position to 101. It then reads 103
// at 2 s, and pausing at 3 s freezes it at 101 + 2 × 2 = 105.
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

// The grid is 1/90000 s. Half a tick rounds away from zero, and infinity saturates at the largest
// int64 tick count.
TEST(PlaybackClock, SeekGridRoundsHalvesAwayAndSaturates) {
  EXPECT_EQ(present::snap_to_seek_grid(1.0), 1.0);
  EXPECT_EQ(present::snap_to_seek_grid(0.5 / 90000.0), 1.0 / 90000.0);
  EXPECT_EQ(present::snap_to_seek_grid(-0.5 / 90000.0), -1.0 / 90000.0);
  EXPECT_EQ(present::snap_to_seek_grid(std::nan("")), 0.0);
  EXPECT_EQ(present::snap_to_seek_grid(std::numeric_limits<double>::infinity()),
            9223372036854775807.0 / 90000.0);
}

TEST(PlaybackClock, SeekDestinationClampsToTheSpanThenSnaps) {
  const double lo = 1000.0;
  const double hi = 2000.0;
  EXPECT_EQ(present::seek_destination(10.0, lo, hi), lo);
  EXPECT_EQ(present::seek_destination(5000.0, lo, hi), hi);
  // The value is clamped to [lo, hi] first, and only then snapped: 1500 plus half a tick becomes
  // 1500 plus one tick.
  EXPECT_EQ(present::seek_destination(1500.0 + 0.5 / 90000.0, lo, hi), 1500.0 + 1.0 / 90000.0);
  EXPECT_EQ(present::seek_destination(-std::numeric_limits<double>::infinity(), lo, hi), lo);
  // Not a number would pass the clamp and land on 0 (1970): it lands nowhere.
  EXPECT_EQ(present::seek_destination(std::nan(""), lo, hi), std::nullopt);
}

}  // namespace
