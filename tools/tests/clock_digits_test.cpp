// The clock of the sample videos reads back what was drawn, from the drawn picture, from a
// smaller copy of it and from one channel of its pixels; anything else reads as nothing.

#include "tools/sample_race/clock_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using tools::clock_digits::BgraCanvas;
using tools::clock_digits::BrightnessView;
using tools::clock_digits::ClockPlacement;
using tools::clock_digits::draw_clock;
using tools::clock_digits::read_clock;
using tools::clock_digits::time_near;

struct Picture {
  int width, height;
  std::vector<std::uint8_t> bgra;

  Picture(int w, int h) : width(w), height(h), bgra(static_cast<std::size_t>(w) * h * 4, 128) {}
  BgraCanvas canvas() { return {bgra.data(), width, height, std::ptrdiff_t{width} * 4}; }
  // The green channel.
  BrightnessView view() const { return {bgra.data() + 1, width, height, std::ptrdiff_t{width} * 4, 4}; }
  // The luma of a copy at half the size, each pixel the mean of four.
  std::vector<std::uint8_t> half_luma() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width / 2) * (height / 2));
    for (int y = 0; y < height / 2; ++y) {
      for (int x = 0; x < width / 2; ++x) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) sum += bgra[((2 * y + dy) * width + 2 * x + dx) * 4 + 1];
        }
        out[y * (width / 2) + x] = static_cast<std::uint8_t>(sum / 4);
      }
    }
    return out;
  }
};

constexpr double kDay = 1718409600.0;  // 2024-06-15 00:00 UTC

TEST(ClockDigits, ReadsBackEveryDigitAtEverySize) {
  const struct {
    int width, height;
    ClockPlacement place;
  } cases[] = {
      {1280, 720, tools::clock_digits::kOnboardClock},
      {1920, 960, tools::clock_digits::kSphereClock},
      {640, 360, tools::clock_digits::kOnboardClock},
  };
  // Together the times show every digit of the font, and the largest time of day.
  const double times[] = {kDay + 10 * 3600 + 37 * 60 + 50.0, kDay + 23 * 3600 + 59 * 60 + 59.999,
                          kDay + 12 * 3600 + 48 * 60 + 26.345, kDay + 1 * 3600 + 5 * 60 + 7.678, kDay + 0.901};
  for (const auto& c : cases) {
    for (double t : times) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << t);
      Picture picture(c.width, c.height);
      auto canvas = picture.canvas();
      draw_clock(canvas, c.place, t);
      const auto shown = read_clock(picture.view(), c.place);
      ASSERT_TRUE(shown.has_value());
      EXPECT_NEAR(time_near(*shown, t), t, 0.0005);
      // A copy at half the size, read as a luma plane with rows wider than the picture.
      const std::vector<std::uint8_t> half = picture.half_luma();
      const auto small = read_clock({half.data(), c.width / 2, c.height / 2, c.width / 2, 1}, c.place);
      ASSERT_TRUE(small.has_value());
      EXPECT_NEAR(time_near(*small, t), t, 0.0005);
    }
  }
}

TEST(ClockDigits, NothingWhereNoClockIsShown) {
  Picture blank(1280, 720);
  EXPECT_FALSE(read_clock(blank.view(), tools::clock_digits::kOnboardClock));
  // Drawn elsewhere than where it is looked for.
  Picture picture(1280, 720);
  auto canvas = picture.canvas();
  draw_clock(canvas, {0.5, 0.2, 0.08}, kDay + 3600);
  EXPECT_FALSE(read_clock(picture.view(), tools::clock_digits::kOnboardClock));
  // A clock that would stick out of the picture.
  EXPECT_FALSE(read_clock(picture.view(), {0.05, 0.5, 0.08}));
}

TEST(ClockDigits, TimeNearCrossesMidnight) {
  EXPECT_DOUBLE_EQ(time_near(86399.5, kDay + 86400 + 1), kDay + 86399.5);
  EXPECT_DOUBLE_EQ(time_near(0.5, kDay - 1), kDay + 0.5);
  EXPECT_DOUBLE_EQ(time_near(3600, kDay + 3700), kDay + 3600);
}

}  // namespace
